// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's controls as a test reaches them: by their object names,
// as the translation and a user's tools find them. ui(w).Timer_serial,
// ui(w).comm_screen->Combo_comm_number, ui(w).menuitme_table, ...
#include "app/main_window.h"
#include "display/log_screens.h"
#include "display/meter_clock_screen.h"
#include "display/site_screen.h"
#include "display/traffic_view.h"
#include "display/trend_screen.h"
#include "display/values_table_screen.h"
#include "display/languages_screen.h"
#include "display/comm_settings_screen.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <array>

// Gathers pointers to the main window's widgets, timers and menu entries in one plain aggregate,
// so that a test can reach them as members. ui() fills it by calling named_control once for each
// member, which searches the window's object tree by type and object name and ends the process on
// a miss, so no pointer that ui() hands out is null. The pointers are borrowed from the window and
// dangle once it is destroyed. Nothing is cached: each call to ui() searches again and sees the
// controls that exist at that moment.
struct window_controls {
    QScrollArea* client_scroller;
    QWidget* client;
    QGroupBox* Frame_list;
    QListWidget* List_zarviks;
    QPushButton* Command_set_comunication;
    // From here to site the members mostly differ from the object names searched for: table is
    // Frame_table, log_pane is Frame_log, clock_screen is Frame_set_time. Only Frame_set_trend
    // goes by one name in both places.
    values_table_screen* table;
    log_pane_screen* log_pane;
    trend_screen* trend_view;
    comm_settings_screen* comm_screen;
    meter_clock_screen* clock_screen;
    log_settings_screen* log_settings;
    QGroupBox* Frame_set_trend;
    languages_screen* languages;
    site_screen* site;

    QTimer* Timer_serial;
    QTimer* Timer_ethernet;
    QTimer* Timer_update_graph;
    QTimer* Timer_update_log;
    QTimer* Timer_get_time;
    QTimer* Timer_status_age;

    QLabel* Label_status_link;
    QLabel* Label_status_result;
    // Searched for as "traffic_view", the name of its type, not as "traffic".
    traffic_view* traffic;

    QMenu* menuitem_file;
    QAction* menuitem_save_list;
    QAction* menuitme_save_trend;
    QAction* menuitem_sep3;
    QAction* menuitem_open_log;
    QAction* menuitem_explore;
    QAction* menuitem_sep0;
    QAction* menuitem_exit;
    QMenu* menuitem_view;
    QAction* menuitme_table;
    QAction* menuitem_trend;
    QAction* menuitem_set_log;
    QAction* menuitem_sep1;
    QAction* menuitem_traffic;
    QAction* menuitem_site;
    QMenu* menuitem_settings;
    QAction* menuitem_set_comunication;
    QAction* menuitme_set_trend;
    QAction* menuitem_set_time;
    QAction* menuitem_set_language;
    QMenu* menuitem_bar_help;
    QAction* menuitem_help;
    QAction* menuitem_about;

    // The content frames in re-layout order.
    std::array<QGroupBox*, 9> content_frames() const
    {
        // This order is not that of the members: comm_screen and languages come right after table.
        // Each screen class converts to QGroupBox* here, so it must derive from QGroupBox. A tenth
        // frame needs the array size raised too; a frame taken out without lowering the size would
        // leave a null pointer at the end.
        return {table, comm_screen, languages, clock_screen, log_pane, trend_view, log_settings, Frame_set_trend, site};
    }
};

// The control of that type and name; a test without it cannot go on.
template <typename control>
control* named_control(const QObject& window, const char* name)
{
    // The search goes through all levels of children and matches type and name together. A control
    // with the right name but another type is therefore not found, and the message below then
    // reads the same as for a missing name.
    auto* found = window.findChild<control*>(QString::fromLatin1(name));
    if (!found)
        qFatal("the window has no control %s", name);
    return found;
}

inline window_controls ui(const Form_main_window& w)
{
    // The values are matched to the members by position alone, so this list must keep the order of
    // the declarations. Swapping two neighbours of one type, such as Timer_serial and
    // Timer_ethernet, would still compile and hand tests the wrong timer. The list is evaluated
    // from top to bottom, so the first missing control is the one reported.
    return window_controls{
        named_control<QScrollArea>(w, "client_scroller"),
        named_control<QWidget>(w, "client"),
        named_control<QGroupBox>(w, "Frame_list"),
        named_control<QListWidget>(w, "List_zarviks"),
        named_control<QPushButton>(w, "Command_set_comunication"),
        named_control<values_table_screen>(w, "Frame_table"),
        named_control<log_pane_screen>(w, "Frame_log"),
        named_control<trend_screen>(w, "Frame_trend"),
        named_control<comm_settings_screen>(w, "Frame_set_comunication"),
        named_control<meter_clock_screen>(w, "Frame_set_time"),
        named_control<log_settings_screen>(w, "Frame_set_log"),
        named_control<QGroupBox>(w, "Frame_set_trend"),
        named_control<languages_screen>(w, "Frame_set_languages"),
        named_control<site_screen>(w, "Frame_site"),
        named_control<QTimer>(w, "Timer_serial"),
        named_control<QTimer>(w, "Timer_ethernet"),
        named_control<QTimer>(w, "Timer_update_graph"),
        named_control<QTimer>(w, "Timer_update_log"),
        named_control<QTimer>(w, "Timer_get_time"),
        named_control<QTimer>(w, "Timer_status_age"),
        named_control<QLabel>(w, "Label_status_link"),
        named_control<QLabel>(w, "Label_status_result"),
        named_control<traffic_view>(w, "traffic_view"),
        named_control<QMenu>(w, "menuitem_file"),
        named_control<QAction>(w, "menuitem_save_list"),
        named_control<QAction>(w, "menuitme_save_trend"),
        named_control<QAction>(w, "menuitem_sep3"),
        named_control<QAction>(w, "menuitem_open_log"),
        named_control<QAction>(w, "menuitem_explore"),
        named_control<QAction>(w, "menuitem_sep0"),
        named_control<QAction>(w, "menuitem_exit"),
        named_control<QMenu>(w, "menuitem_view"),
        named_control<QAction>(w, "menuitme_table"),
        named_control<QAction>(w, "menuitem_trend"),
        named_control<QAction>(w, "menuitem_set_log"),
        named_control<QAction>(w, "menuitem_sep1"),
        named_control<QAction>(w, "menuitem_traffic"),
        named_control<QAction>(w, "menuitem_site"),
        named_control<QMenu>(w, "menuitem_settings"),
        named_control<QAction>(w, "menuitem_set_comunication"),
        named_control<QAction>(w, "menuitme_set_trend"),
        named_control<QAction>(w, "menuitem_set_time"),
        named_control<QAction>(w, "menuitem_set_language"),
        named_control<QMenu>(w, "menuitem_bar_help"),
        named_control<QAction>(w, "menuitem_help"),
        named_control<QAction>(w, "menuitem_about"),
    };
}
