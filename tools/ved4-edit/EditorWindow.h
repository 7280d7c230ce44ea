// SPDX-License-Identifier: MIT
#pragma once

// The route editor's window: the stops with the stop-name display, the fares grid, the
// announcement lines and the checks, over one EditDocument.

#include <QMainWindow>

#include <functional>
#include <memory>

#include "EditDocument.h"
#include "RouteChecks.h"
#include "UnitSettings.h"

class ChimeiCtl_C2;
class FaresModel;
class JaSpeechEngine;
class QLabel;
class QListWidget;
class QTabWidget;
class QTableView;
class RouteFiles;
class StopsModel;
class TapeModel;

class EditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit EditorWindow(const UnitSettings &settings, QWidget *parent = nullptr);
    ~EditorWindow() override;

    EditDocument &document() { return m_doc; }
    // The fare folder files are opened from and saved to.
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }
    // The route's number as typed ("00021"); empty for a new route not yet named.
    QString routeText() const { return m_routeText; }

    // Opens route routeText of the folder; a route that is not there starts empty under that number.
    // Reasons the files could not be read wholly are shown in the checks panel.
    void openRoute(const QString &routeText);
    void newRoute();
    // Saves to the folder under the route's number (asked for when there is none). True when saved.
    bool save();
    bool saveAs();
    // What "try on the unit" does with the saved route: set it on the running unit, or start one.
    using TryOnUnit = std::function<void(const QString &folder, const QString &routeText)>;
    void setTryOnUnit(TryOnUnit tryOnUnit) { m_tryOnUnit = std::move(tryOnUnit); }

    QTableView *stopsView() const { return m_stopsView; }
    QTableView *faresView() const { return m_faresView; }
    QTableView *tapeView() const { return m_tapeView; }
    QListWidget *checksList() const { return m_checks; }
    ChimeiCtl_C2 *chimei() const { return m_chimei; }
    QLabel *cellsLabel() const { return m_cells; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    QWidget *buildStopsPage();
    QWidget *buildFaresPage();
    QWidget *buildTapePage();
    void updateTitle();
    void updateChecks();
    void showSelectedName();
    void goToFinding(int index);
    // Asks whether unsaved changes go; false when the user keeps them.
    bool mayDiscard();

    void fillByDistance();
    void fillFlat();
    void fillChild();
    void clearSelectedFares();
    void generateTape();
    void playLine();
    void importCsv();
    void exportCsv();
    void importGtfs(bool folder);
    void tryOnUnit();

    JaSpeechEngine *engine();
    void updateReadings();
    QString reading(const QString &text);

    UnitSettings m_settings;
    EditDocument m_doc;
    QString m_folder;
    std::unique_ptr<RouteFiles> m_files;
    QString m_routeText;
    QStringList m_openProblems;
    QList<RouteChecks::Finding> m_findings;
    RouteEdit::TapeTemplates m_templates;
    TryOnUnit m_tryOnUnit;

    QTabWidget *m_tabs = nullptr;
    QTableView *m_stopsView = nullptr;
    QTableView *m_faresView = nullptr;
    QTableView *m_tapeView = nullptr;
    StopsModel *m_stopsModel = nullptr;
    FaresModel *m_faresModel = nullptr;
    TapeModel *m_tapeModel = nullptr;
    QListWidget *m_checks = nullptr;
    ChimeiCtl_C2 *m_chimei = nullptr;
    QLabel *m_cells = nullptr;
    QLabel *m_marks = nullptr;
    std::unique_ptr<JaSpeechEngine> m_engine;
    bool m_engineTried = false;
    QHash<QString, QString> m_readings;
    QString m_shownName;
};
