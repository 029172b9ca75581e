// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include "base/twips.h"
#include "display/log_screens.h"
#include "history/history_window.h"
#include "meters/meter_list.h"
#include "display/meter_clock_screen.h"
#include "display/site_screen.h"
#include "widgets/frame_scroll.h"
#include "display/trend_screen.h"
#include "display/values_table_screen.h"
#include "display/languages_screen.h"
#include "display/window_translation.h"
#include "display/comm_settings_screen.h"
#include "meters/settings_defaults.h"
#include "widgets/program_pictures.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>

// The pictures live in the UI library's resources.
static void load_pictures()
{
    // The macro declares an initialiser function for the resource, so it cannot stand inside a
    // namespace; that is why it has a function of its own outside the unnamed one below. Without
    // the call, a linker may drop the resource data of a static library, as nothing else refers to
    // it.
    Q_INIT_RESOURCE(pictures);
}

namespace {

// Design client size of the window, in twips.
constexpr int design_client_width = 12120;
constexpr int design_client_height = 8310;
// Serves twice and must stay one value: the client widget gets it as minimum size, and Form_Resize
// ignores anything smaller.
constexpr int relayout_minimum = 6000;

QAction* menu_entry(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {},
                    bool shown = true)
{
    // Captions may hold characters beyond Latin-1, such as the ellipsis in "Open log…", hence
    // UTF-8; the object names are plain ASCII.
    auto* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    action->setVisible(shown);
    return action;
}

QAction* menu_separator(QMenu* menu, const char* name, bool shown = true)
{
    QAction* action = menu_entry(menu, name, "", {}, shown);
    action->setSeparator(true);
    // The action's own text stays empty, so the dash is kept beside it as a property.
    action->setProperty(separator_caption_property, QStringLiteral("-"));
    return action;
}

} // namespace

// The platform's monotonic and local clocks are dereferenced here and must be set, whereas its
// message service may be null (see tell). The poller is a child of the window, so Qt deletes it.
Form_main_window::Form_main_window(const platform_services& platform, QWidget* parent)
    : QMainWindow(parent)
    , platform_(platform)
    , current_meter_(placeholder_meter())
    , poller_(new meter_poller(platform.serial, platform.udp, *platform.monotonic, *platform.local,
                               platform.discovery_address, this))
{
    poller_->setObjectName(QStringLiteral("meter_poller"));
    load_pictures();
    setObjectName(QStringLiteral("Form_main_window"));
    setWindowTitle(QStringLiteral("ZarvikReader"));
    meter_list_clear(meters_);
    graph_data_clear(trend_ring_);

    // The re-layout narrows the frames down to its minimum size; below that
    // the client keeps the minimum and scrolls, so that nothing is out of
    // reach on a small or high-DPI screen.
    client_scroller = new QScrollArea(this);
    client_scroller->setObjectName(QStringLiteral("client_scroller"));
    client_scroller->setFrameShape(QFrame::NoFrame);
    // The scroll area stretches the client to fill the viewport, but never below the client's
    // minimum size, and from there on shows scroll bars. These resizes are what drives
    // Form_Resize.
    client_scroller->setWidgetResizable(true);
    // Made without a parent because setWidget below takes ownership.
    client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    client_scroller->setWidget(client);
    setCentralWidget(client_scroller);

    Frame_list = new QGroupBox(QStringLiteral("List"), client);
    Frame_list->setObjectName(QStringLiteral("Frame_list"));
    Frame_list->setGeometry(twips_rect(120, 0, 3255, design_client_height - 145));
    List_zarviks = new QListWidget(Frame_list);
    List_zarviks->setObjectName(QStringLiteral("List_zarviks"));
    List_zarviks->setAccessibleName(QStringLiteral("Meters"));
    List_zarviks->setGeometry(twips_rect(120, 240, 3015, design_client_height - 1210));
    Command_set_comunication = new QPushButton(QStringLiteral("Settings / Table"), Frame_list);
    Command_set_comunication->setObjectName(QStringLiteral("Command_set_comunication"));
    Command_set_comunication->setGeometry(twips_rect(360, design_client_height - 760, 2415, 375));

    // The table lies beneath the other frames and is never hidden.
    table = new values_table_screen(client);
    // Siblings stack in the order they are created, so these frames cover the table when shown.
    // Creating the table later would put it on top of them.
    comm_screen = new comm_settings_screen(client);
    languages = new languages_screen(client);
    clock_screen = new meter_clock_screen(client);
    log_pane = new log_pane_screen(client);
    trend_view = new trend_screen(client);
    log_settings = new log_settings_screen(client);
    Frame_set_trend = new QGroupBox(QStringLiteral("Trend settings"), client);
    Frame_set_trend->setObjectName(QStringLiteral("Frame_set_trend"));
    site = new site_screen(client);
    // All nine frames must exist by now, since content_frames hands out the member pointers as
    // they are.
    for (auto* frame : content_frames()) {
        // The list frame ends at 120 + 3255 = 3375, so starting at 3480 leaves a gap of 105 twips.
        // The width is 12120 - 3585 = 8535, which ends at 12015 and leaves the same 105 at the
        // right edge.
        frame->setGeometry(twips_rect(3480, 0, design_client_width - 3585, design_client_height - 145));
        // Frames lie on top of one another: each must hide what is beneath.
        frame->setAutoFillBackground(true);
        if (frame != table)
            frame->setVisible(false);
    }

    build_menus();
    build_timers();
    build_status_bar();
    connect_controls();
    // The frames whose controls stand at fixed places (the others lay them
    // out to their size, or scroll a table of their own).
    for (QGroupBox* frame : {static_cast<QGroupBox*>(table), static_cast<QGroupBox*>(comm_screen),
                             static_cast<QGroupBox*>(languages), static_cast<QGroupBox*>(clock_screen),
                             static_cast<QGroupBox*>(log_settings), Frame_set_trend})
        new frame_scroll(frame);
    // Installed only after every frame is made: a resize of the client runs Form_Resize, which
    // uses the frames, the list and the button without null checks.
    client->installEventFilter(this);
    client->setMinimumSize(twips_to_pixels(relayout_minimum), twips_to_pixels(relayout_minimum));
    // Comes after the menus and the status bar are built, because their size hints go into the
    // window height.
    open_at_design_size_within_screen();
}

// The design size covers the client alone, while resize sets the whole main window inside its
// outer frame, so the heights of the menu bar and status bar are added first. With no screen
// known, the design size is used uncut.
void Form_main_window::open_at_design_size_within_screen()
{
    const QSize design(twips_to_pixels(design_client_width),
                       twips_to_pixels(design_client_height) + menuBar()->sizeHint().height()
                           + statusBar()->sizeHint().height());
    QSize size = design;
    if (const QScreen* where = screen()) {
        // The frame around the window is not known before it shows; leave
        // room for a title bar and borders.
        const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * 2;
        const QSize room = where->availableGeometry().size()
            - QSize(border, border + style()->pixelMetric(QStyle::PM_TitleBarHeight));
        // Width and height are capped separately: a design of 808 by 600 in a room of 1000 by 560
        // becomes 808 by 560.
        size = size.boundedTo(room);
    }
    resize(size);
}

void Form_main_window::give_window_icon_once()
{
    // The icon is drawn from SVG (a plug-in to load, sizes to render): given
    // just after the window shows, it does not hold up the first sight of it.
    if (icon_given_)
        return;
    // Set before the icon is really given, so that a second call before the timer fires does not
    // queue the work again.
    icon_given_ = true;
    // A zero delay runs the lambda on a later pass of the event loop. With the window as context,
    // the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon(program_picture_path(QStringLiteral("zarvik-reader")))); });
}

// Defaulted here and not in the header, where history_window is only declared: the unique_ptr
// member needs the complete type to delete it.
Form_main_window::~Form_main_window() = default;

// A new frame needs both the array size and the list changed. With fewer entries than the size,
// the code still compiles and the rest are null pointers, which the loops over the frames would
// dereference.
std::array<QGroupBox*, 9> Form_main_window::content_frames() const
{
    return {table, comm_screen, languages, clock_screen, log_pane, trend_view, log_settings, Frame_set_trend, site};
}

void Form_main_window::build_menus()
{
    menuitem_file = menuBar()->addMenu(QStringLiteral("File"));
    menuitem_file->setObjectName(QStringLiteral("menuitem_file"));
    menuitem_save_list = menu_entry(menuitem_file, "menuitem_save_list", "Save settings", {}, false);
    menuitme_save_trend = menu_entry(menuitem_file, "menuitme_save_trend", "Save trend", {}, false);
    menuitem_sep3 = menu_separator(menuitem_file, "menuitem_sep3", false);
    menuitem_open_log = menu_entry(menuitem_file, "menuitem_open_log", "Open log…", QKeySequence(Qt::CTRL | Qt::Key_O));
    menuitem_explore = menu_entry(menuitem_file, "menuitem_explore", "Explore", QKeySequence(Qt::CTRL | Qt::Key_E));
    menuitem_sep0 = menu_separator(menuitem_file, "menuitem_sep0");
    menuitem_exit = menu_entry(menuitem_file, "menuitem_exit", "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q));

    menuitem_view = menuBar()->addMenu(QStringLiteral("View"));
    menuitem_view->setObjectName(QStringLiteral("menuitem_view"));
    menuitme_table = menu_entry(menuitem_view, "menuitme_table", "Table", QKeySequence(Qt::CTRL | Qt::Key_F1));
    menuitem_trend = menu_entry(menuitem_view, "menuitem_trend", "Trend", QKeySequence(Qt::CTRL | Qt::Key_F2));
    menuitem_set_log = menu_entry(menuitem_view, "menuitem_set_log", "Log", QKeySequence(Qt::CTRL | Qt::Key_F4));
    menuitem_traffic = menu_entry(menuitem_view, "menuitem_traffic", "Traffic", QKeySequence(Qt::CTRL | Qt::Key_F7));
    menuitem_site = menu_entry(menuitem_view, "menuitem_site", "Site", QKeySequence(Qt::CTRL | Qt::Key_F8));
    menuitem_sep1 = menu_separator(menuitem_view, "menuitem_sep1");
    menuitem_settings = menuitem_view->addMenu(QStringLiteral("Settings"));
    menuitem_settings->setObjectName(QStringLiteral("menuitem_settings"));
    // The submenu and the action that stands for it in the View menu are separate objects. Both
    // carry the name, so a lookup by either type finds it.
    menuitem_settings->menuAction()->setObjectName(QStringLiteral("menuitem_settings"));
    menuitem_set_comunication = menu_entry(menuitem_settings, "menuitem_set_comunication", "Comunication",
                                           QKeySequence(Qt::CTRL | Qt::Key_F3));
    menuitme_set_trend = menu_entry(menuitem_settings, "menuitme_set_trend", "Trend", {}, false);
    menuitem_set_time =
        menu_entry(menuitem_settings, "menuitem_set_time", "Time", QKeySequence(Qt::CTRL | Qt::Key_F5));
    menuitem_set_language =
        menu_entry(menuitem_settings, "menuitem_set_language", "Language", QKeySequence(Qt::CTRL | Qt::Key_F6));

    menuitem_bar_help = menuBar()->addMenu(QStringLiteral("Help"));
    menuitem_bar_help->setObjectName(QStringLiteral("menuitem_bar_help"));
    menuitem_help = menu_entry(menuitem_bar_help, "menuitem_help", "Help");
    menuitem_about = menu_entry(menuitem_bar_help, "menuitem_about", "About");

    connect(menuitem_save_list, &QAction::triggered, this, [this] { save_settings(); });
    // Exit goes through close(), so it saves and shuts down by the same path as the window's close
    // button.
    connect(menuitem_exit, &QAction::triggered, this, [this] { close(); });
    connect(menuitem_open_log, &QAction::triggered, this, &Form_main_window::menuitem_open_log_Click);
    connect(menuitme_table, &QAction::triggered, this, &Form_main_window::show_table);
    connect(menuitem_trend, &QAction::triggered, this, &Form_main_window::show_trend);
    connect(menuitem_set_log, &QAction::triggered, this, &Form_main_window::show_set_log);
    connect(menuitem_set_comunication, &QAction::triggered, this, &Form_main_window::show_set_com);
    connect(menuitme_set_trend, &QAction::triggered, this, &Form_main_window::show_set_trend);
    connect(menuitem_set_time, &QAction::triggered, this, &Form_main_window::show_set_time);
    connect(menuitem_set_language, &QAction::triggered, this, &Form_main_window::show_set_languages);
    connect(menuitem_traffic, &QAction::triggered, this, &Form_main_window::show_traffic_view);
    connect(menuitem_site, &QAction::triggered, this, &Form_main_window::show_site);
    connect(menuitem_help, &QAction::triggered, this, &Form_main_window::menuitem_help_Click);
    connect(menuitem_explore, &QAction::triggered, this, &Form_main_window::menuitem_explore_Click);
    connect(menuitem_about, &QAction::triggered, this, &Form_main_window::menuitem_about_Click);
}

void Form_main_window::build_timers()
{
    // Each timer is a child of the window and repeats at its interval in milliseconds. A started
    // one still fires only once an event loop runs.
    auto make_timer = [this](const char* name, int interval, bool enabled) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
        if (enabled)
            timer->start();
        return timer;
    };
    // The engine's two timers keep their names; the screens switch them.
    Timer_serial = poller_->serial_timer();
    // Both engine timers belong to the poller; closeEvent does not stop them itself but calls the
    // poller's shut_down.
    Timer_ethernet = poller_->ethernet_timer();
    Timer_update_graph = make_timer("Timer_update_graph", 2000, true);
    Timer_update_log = make_timer("Timer_update_log", 2000, true);
    // Created stopped, unlike the two above.
    Timer_get_time = make_timer("Timer_get_time", 1000, false);
}

// The client is watched, not the window, because the layout depends on the client's size: that
// excludes the menu and status bars and stays at the minimum when the window gets smaller.
bool Form_main_window::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        Form_Resize(pixels_to_twips(size.width()), pixels_to_twips(size.height()));
    }
    // The event is passed on, so the client still handles its own resize.
    return QMainWindow::eventFilter(watched, event);
}

// Repeats the constructor's geometry for a new size, so an offset changed in one place must be
// changed in the other. At the design size of 12120 by 8310, f is 8165 and c is 8535, just as laid
// out at first.
void Form_main_window::Form_Resize(int width_twips, int height_twips)
{
    const int h = height_twips;
    const int w = width_twips;
    if (h < relayout_minimum || w < relayout_minimum)
        return;
    const int f = h - 145;
    const int c = w - 3585;

    // Only the height follows the window; the list column keeps its place and width.
    QRect list_frame = Frame_list->geometry();
    list_frame.setHeight(twips_to_pixels(f));
    Frame_list->setGeometry(list_frame);

    for (auto* frame : content_frames())
        frame->setGeometry(twips_rect(3480, 0, c, f));

    // Height comes first, then width. Both are plain ints, so the compiler would not notice a
    // swap.
    log_pane->relayout(f, c);
    trend_view->relayout(f, c);

    // Keeps the button at a fixed distance from the bottom: a height of 8310 puts its top at 7550,
    // and the list above it gets 7100.
    Command_set_comunication->move(Command_set_comunication->x(), twips_to_pixels(h - 760));
    List_zarviks->resize(List_zarviks->width(), twips_to_pixels(h - 1210));

    trend_view->use_design_coordinates();
}

void Form_main_window::closeEvent(QCloseEvent* event)
{
    // A window can receive more than one close event; the flag lets the saving, the shutdown and
    // the signal happen once, while later events are simply accepted.
    if (!ended_) {
        save_settings();
        // Nothing runs after the settings are written.
        ended_ = true;
        poller_->shut_down();
        for (auto* timer : {Timer_update_graph, Timer_update_log, Timer_get_time})
            timer->stop();
        // Sent last, so whoever ends the program on it finds the settings step done and the
        // window's own timers stopped.
        emit program_ended();
    }
    event->accept();
}

void Form_main_window::tell(const QString& text)
{
    // Without a message service the text is dropped silently.
    if (platform_.messages)
        platform_.messages->show(text);
}
