// SPDX-License-Identifier: MIT
#pragma once

// The editor's tables over the document: stops, fares, announcement lines. Every edit goes to the
// document as a command; the tables only show it.

#include <QAbstractTableModel>

#include <functional>

class EditDocument;

// A table over the document, kept up with it: the document replaces the route as a value, so
// the same rows are told changed in place (the view keeps its current cell and selection) and
// other rows reset the table.
class DocumentTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    DocumentTable(EditDocument *doc, QObject *parent);
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    EditDocument *m_doc;

private:
    void follow();
    int m_rows = -1;
};

class StopsModel : public DocumentTable
{
    Q_OBJECT
public:
    explicit StopsModel(EditDocument *doc, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

class FaresModel : public DocumentTable
{
    Q_OBJECT
public:
    // dataColumn, stepSoundColumn: the fare columns the options read, marked in the header.
    FaresModel(EditDocument *doc, int dataColumn, int stepSoundColumn, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int m_dataColumn;
    int m_stepSoundColumn;
};

class TapeModel : public DocumentTable
{
    Q_OBJECT
public:
    // reading: the speech engine's reading of a text (empty function: no reading column).
    TapeModel(EditDocument *doc, std::function<QString(const QString &)> reading, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::function<QString(const QString &)> m_reading;
};
