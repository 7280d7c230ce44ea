// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>

// Passes writes on to another device until `limit` bytes have gone through, then fails as a full
// disk would, part of the way into a write.
class FailDevice : public QIODevice
{
public:
    FailDevice(QIODevice *target, qint64 limit) : m_target(target), m_limit(limit) { open(QIODevice::WriteOnly); }

    // The writer deletes the device itself: this is where its count is left when it does.
    ~FailDevice() override
    {
        if (m_report)
            *m_report = m_passed;
    }
    void reportPassedTo(qint64 *report) { m_report = report; }

    qint64 passed() const { return m_passed; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 room = m_limit - m_passed;
        if (room > 0) {
            const qint64 n = m_target->write(data, std::min(room, len));
            if (n > 0)
                m_passed += n;
        }
        if (len > room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return len;
    }

private:
    QIODevice *m_target;
    qint64 m_limit;
    qint64 m_passed = 0;
    qint64 *m_report = nullptr;
};
