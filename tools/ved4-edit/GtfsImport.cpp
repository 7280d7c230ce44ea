// SPDX-License-Identifier: MIT
#include "GtfsImport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QProgressDialog>

#include "supportlib/MsgBox.h"

namespace GtfsImport {

namespace {

// Lets the user pick a GTFS feed, a route, a direction and a trip, and turns the result into the
// editor's route. ask does the interactive part in strict order: load the feed, read its tables,
// list the routes, show the choices, then import. A cancelled dialog ends it silently with
// nullopt, while a failed step first shows its reason. The import it returns is what route later
// converts into stops and announcement lines; ask itself changes no document.
QString caption()
{
    return QStringLiteral("GTFS-JPの読み込み");
}

void refuse(QWidget *parent, const QString &why)
{
    MsgBox::show(parent, why, caption(), QMessageBox::Warning);
}

// The trips of a route (of one direction, or all when direction is empty), each with its stop count.
QList<std::pair<QString, int>> tripsOf(const Gtfs::Tables &t, const QString &routeId, const QString &direction)
{
    const int tripId = t.trips.column(QStringLiteral("trip_id"));
    const int dir = t.trips.column(QStringLiteral("direction_id"));
    QList<std::pair<QString, int>> out;
    for (int row : t.tripsByRoute.value(routeId.toUtf8())) {
        // A feed without a direction_id column gives a negative index, so asking for a particular
        // direction then matches no trip, while an empty direction still takes them all.
        if (!direction.isEmpty() && (dir < 0 || t.trips.value(row, dir) != direction))
            continue;
        const QString id = t.trips.value(row, tripId);
        // The stop count is the number of stop time rows stored under the trip, so a trip without
        // any is listed with 0.
        out.append({id, int(t.timesByTrip.value(id.toUtf8()).size())});
    }
    return out;
}

} // namespace

std::optional<Gtfs::Import> ask(QWidget *parent, bool folder, const QString &startIn)
{
    const QString path =
        folder ? QFileDialog::getExistingDirectory(parent, caption(), startIn)
               : QFileDialog::getOpenFileName(parent, caption(), startIn, QStringLiteral("GTFS-JP (*.zip)"));
    if (path.isEmpty())
        return std::nullopt;

    // The null button text leaves out the cancel button, since the blocking steps below could not
    // be interrupted. The steps count from 0 to 3.
    QProgressDialog progress(QStringLiteral("フィードを読んでいます..."), QString(), 0, 3, parent);
    progress.setWindowTitle(caption());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    // Loading runs on the GUI thread, so pending events are handled first to let the progress
    // window paint.
    QCoreApplication::processEvents();
    QString error;
    const auto feed = Gtfs::loadFeed(path, &error);
    if (!feed) {
        refuse(parent, error);
        return std::nullopt;
    }
    progress.setLabelText(QStringLiteral("表を読んでいます..."));
    progress.setValue(1);
    QCoreApplication::processEvents();
    const auto tables = Gtfs::readTables(*feed, &error);
    // Routes are listed only when the tables were read, so error still holds the reason from
    // readTables if that was the step that failed.
    const auto routes = tables ? Gtfs::listRoutes(*feed, &error) : std::nullopt;
    if (!tables || !routes) {
        refuse(parent, error);
        return std::nullopt;
    }
    // fillDirections below indexes the list by the current combo entry, which needs at least one
    // route.
    if (routes->isEmpty()) {
        refuse(parent, QStringLiteral("フィードに路線がありません。"));
        return std::nullopt;
    }
    progress.setValue(2);
    progress.hide();

    QDialog dialog(parent);
    dialog.setWindowTitle(caption());
    auto *form = new QFormLayout(&dialog);
    auto *route = new QComboBox(&dialog);
    route->setObjectName(QStringLiteral("route"));
    // Entries are added in the order of routes, because fillDirections uses the combo index to
    // look up the same route. The route id travels as item data.
    for (const Gtfs::RouteSummary &r : *routes)
        route->addItem(QStringLiteral("%1 %2 %3(%4停留所)").arg(r.routeId, r.shortName, r.longName).arg(r.stops),
                       r.routeId);
    auto *direction = new QComboBox(&dialog);
    direction->setObjectName(QStringLiteral("direction"));
    auto *trip = new QComboBox(&dialog);
    trip->setObjectName(QStringLiteral("trip"));
    auto *merge = new QCheckBox(QStringLiteral("同じ運賃の区間をまとめる"), &dialog);
    auto *child = new QCheckBox(QStringLiteral("小児運賃の列も作る"), &dialog);
    form->addRow(QStringLiteral("路線:"), route);
    form->addRow(QStringLiteral("方向:"), direction);
    form->addRow(QStringLiteral("便:"), trip);
    form->addRow(merge);
    form->addRow(child);
    auto fillTrips = [&] {
        trip->clear();
        // The first entry carries an empty id, so leaving it selected passes no particular trip in
        // the options.
        trip->addItem(QStringLiteral("停留所の最も多い便"), QString());
        for (const auto &[id, stops] :
             tripsOf(*tables, route->currentData().toString(), direction->currentData().toString()))
            trip->addItem(QStringLiteral("%1(%2停留所)").arg(id).arg(stops), id);
    };
    // Clearing and refilling this combo can itself fire currentIndexChanged and run fillTrips on a
    // half-built list. That does no harm, as fillTrips starts by clearing and the last call sees
    // the finished directions.
    auto fillDirections = [&] {
        direction->clear();
        direction->addItem(QStringLiteral("すべて"), QString());
        for (const QString &d : routes->at(route->currentIndex()).directions)
            direction->addItem(d, d);
        fillTrips();
    };
    QObject::connect(route, &QComboBox::currentIndexChanged, &dialog, fillDirections);
    QObject::connect(direction, &QComboBox::currentIndexChanged, &dialog, fillTrips);
    // The routes were added before the signals were connected, so the first route's directions and
    // trips have to be filled by hand.
    fillDirections();
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(box);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;

    // The combos and check boxes belong to the dialog, which lives on the stack until ask returns,
    // so they can still be read after it closes.
    Gtfs::Options options;
    options.routeId = route->currentData().toString();
    options.direction = direction->currentData().toString();
    options.tripId = trip->currentData().toString();
    options.mergeSections = merge->isChecked();
    options.childColumns = child->isChecked();
    progress.setLabelText(QStringLiteral("路線 %1 を読んでいます...").arg(options.routeId));
    progress.show();
    QCoreApplication::processEvents();
    auto imported = Gtfs::importRoute(*tables, options, &error);
    // Reaching the maximum closes the progress window before either message appears.
    progress.setValue(3);
    if (!imported) {
        refuse(parent, error);
        return std::nullopt;
    }
    MsgBox::show(parent, imported->summary.join(QLatin1Char('\n')), caption(), QMessageBox::Information);
    return imported;
}

RouteEdit::Route route(const Gtfs::Import &import)
{
    RouteEdit::Route r;
    r.stops = RouteEdit::Route::fromRecords(Gtfs::records(import));
    // The names, readings and times are matched to the stops built from the records, so position j
    // must mean the same stop in each list. An index past the end of englishNames gives an empty
    // name.
    for (int j = 0; j < r.stops.size(); ++j) {
        RouteEdit::Stop &s = r.stops[j];
        s.english = import.englishNames.value(j);
        // Readings are matched by the written name, so stops sharing a name get the same reading.
        // If a name is listed twice the last entry wins, and a stop without a match keeps what
        // fromRecords gave it.
        for (const auto &[written, reading] : import.readings)
            if (written == s.name)
                s.reading = reading;
        // The list of seconds may be shorter than the stops: with 5 stops and 4 values, the stop
        // at index 4 keeps its own secondsToNext.
        if (j < import.seconds.size())
            s.secondsToNext = import.seconds[j];
    }
    r.tape = Gtfs::tape(import);
    return r;
}

} // namespace GtfsImport
