// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_window.h"

#include "base/platform.h"
#include "base/file_writes.h"
#include "history/history_captions.h"
#include "history/log_loader.h"
#include "history/report_captions.h"
#include "logs/axis_ticks.h"
#include "logs/log_decimation.h"
#include "logs/log_export.h"
#include "logs/log_follower.h"
#include "logs/log_parser.h"
#include "logs/log_quantities.h"
#include "logs/view_range.h"
#include "logs/range_statistics.h"

#include <QAction>
#include <QBuffer>
#include <QDockWidget>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Told apart on white, the first three as the trend's phases.
const std::array<QColor, 12> series_colours = {
    QColor(0xFF, 0x00, 0x00), QColor(0x00, 0x80, 0x00), QColor(0x00, 0x00, 0x80), QColor(0xE0, 0x80, 0x00),
    QColor(0x80, 0x00, 0x80), QColor(0x00, 0x80, 0x80), QColor(0x80, 0x40, 0x00), QColor(0x40, 0x40, 0x40),
    QColor(0xC0, 0x00, 0x60), QColor(0x60, 0x80, 0x00), QColor(0x00, 0x60, 0xC0), QColor(0x80, 0x80, 0x00),
};

// A power factor has no unit; its axis still needs a name.
QString axis_unit_of(std::size_t index)
{
    // Quantities that return the same text here share one value axis, and the text is also the key
    // under which a view keeps a chosen value range.
    const QString unit = log_quantity_unit(index);
    return unit.isEmpty() ? QStringLiteral("PF") : unit;
}

} // namespace

// Builds the widgets once for the life of the window. Members made here are used without null
// checks by the other methods, while the services are optional and tested at each use.
history_window::history_window(history_services services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("Form_history"));
    // Closing only hides the window, so its logs, ticks and view are still there when it is shown
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    loader_ = new log_loader(this);

    auto* splitter = new QSplitter(this);
    Tree_history_quantities = new QTreeWidget(splitter);
    Tree_history_quantities->setObjectName(QStringLiteral("Tree_history_quantities"));
    Tree_history_quantities->setHeaderHidden(true);
    Tree_history_quantities->setColumnCount(1);
    Tree_history_quantities->setMinimumWidth(200);

    auto* right = new QWidget(splitter);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    Picture_history = new history_graph(right);
    Label_history_read_out = new QLabel(right);
    Label_history_read_out->setObjectName(QStringLiteral("Label_history_read_out"));
    Label_history_read_out->setWordWrap(true);
    // In the Tab chain, so that a screen reader reads the time and the values.
    Label_history_read_out->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Label_history_read_out->setFocusPolicy(Qt::StrongFocus);
    // Room for two lines is kept even while the text is empty, so that the plot above does not
    // change height as the pointer enters and leaves it.
    Label_history_read_out->setMinimumHeight(Label_history_read_out->fontMetrics().lineSpacing() * 2);
    Label_history_files = new QLabel(right);
    Label_history_files->setObjectName(QStringLiteral("Label_history_files"));
    Label_history_files->setWordWrap(true);
    column->addWidget(Picture_history, 1);
    column->addWidget(Label_history_read_out);
    column->addWidget(Label_history_files);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    // Selectable text: copied as it reads.
    Dock_history_statistics = new QDockWidget(this);
    Dock_history_statistics->setObjectName(QStringLiteral("Dock_history_statistics"));
    Text_history_statistics = new QPlainTextEdit(Dock_history_statistics);
    Text_history_statistics->setObjectName(QStringLiteral("Text_history_statistics"));
    Text_history_statistics->setReadOnly(true);
    Text_history_statistics->setLineWrapMode(QPlainTextEdit::NoWrap);
    Dock_history_statistics->setWidget(Text_history_statistics);
    addDockWidget(Qt::BottomDockWidgetArea, Dock_history_statistics);
    Dock_history_statistics->hide();

    // The order matters: translate_captions writes into the menu entries and the group items, so
    // both have to exist first. It also calls show_read_out, describe_plot and show_statistics,
    // which need the labels, the dock and the ticks.
    build_menus();
    build_quantity_list();
    translate_captions();
    setTabOrder(Tree_history_quantities, Picture_history);
    setTabOrder(Picture_history, Label_history_read_out);
    connect(Picture_history, &history_graph::pointer_at, this, &history_window::show_read_out);
    // After a zoom or a pan the values at the cursor are others.
    connect(Picture_history, &history_graph::drawing_changed, this, [this] {
        show_read_out(read_out_time_);
        describe_plot();
        show_statistics();
    });
    // A reading reports its lines through take_newest and take_part, and take_result closes it.
    // take_result is also where the next waiting file is started, so a reading that never finished
    // would hold up the queue.
    connect(loader_, &log_loader::newest_read, this, &history_window::take_newest);
    connect(loader_, &log_loader::part_read, this, &history_window::take_part);
    connect(loader_, &log_loader::finished, this, &history_window::take_result);
    resize(1000, 600);
}

// Both destructors are defined here, where the included headers make the types held by unique_ptr
// complete, as deleting them needs.
history_window::~history_window() = default;
history_window::open_log::~open_log() = default;

// The built-in caption is itself the key given to the translator, and is shown as it is when there
// is none. Callers fill in %1 and the like afterwards, so a translation has to keep those marks.
QString history_window::tr_caption(const char* caption) const
{
    const QString text = QString::fromUtf8(caption);
    return services_.translate ? services_.translate(text) : text;
}

// Entries are made without text; translate_captions gives them their captions and mnemonics, so
// that a change of language needs no new menus. Object names and shortcuts are set once, here.
void history_window::build_menus()
{
    const auto entry = [](QMenu* menu, const char* name, const QKeySequence& keys) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        return action;
    };
    menu_history_file = menuBar()->addMenu(QString());
    menu_history_file->setObjectName(QStringLiteral("menu_history_file"));
    menuitem_history_open = entry(menu_history_file, "menuitem_history_open", QKeySequence::Open);
    menuitem_history_export_picture =
        entry(menu_history_file, "menuitem_history_export_picture", QKeySequence(Qt::CTRL | Qt::Key_E));
    menuitem_history_export_csv =
        entry(menu_history_file, "menuitem_history_export_csv", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    menuitem_history_report = entry(menu_history_file, "menuitem_history_report", QKeySequence());
    menu_history_file->addSeparator();
    menuitem_history_close = entry(menu_history_file, "menuitem_history_close", QKeySequence::Close);
    menu_history_view = menuBar()->addMenu(QString());
    menu_history_view->setObjectName(QStringLiteral("menu_history_view"));
    // Home moves the plot's cursor.
    menuitem_history_all = entry(menu_history_view, "menuitem_history_all", QKeySequence(Qt::CTRL | Qt::Key_0));
    menuitem_history_statistics =
        entry(menu_history_view, "menuitem_history_statistics", QKeySequence(Qt::CTRL | Qt::Key_I));
    menuitem_history_statistics->setCheckable(true);
    // The panel is made visible before its text is asked for. The entry is ticked by then too, and
    // either of the two lets show_statistics do its work.
    connect(menuitem_history_statistics, &QAction::toggled, this, [this](bool shown) {
        Dock_history_statistics->setVisible(shown);
        show_statistics();
    });
    // Closed by its own button: the entry follows.
    connect(Dock_history_statistics, &QDockWidget::visibilityChanged, this, [this](bool) {
        // The dock also turns invisible when the whole window is hidden. isHidden() tells that
        // case apart, so that closing the window does not untick the entry and the panel returns
        // with it.
        if (!Dock_history_statistics->isVisible() && !isHidden())
            menuitem_history_statistics->setChecked(false);
    });
    menuitem_history_follow = entry(menu_history_view, "menuitem_history_follow", QKeySequence(Qt::CTRL | Qt::Key_L));
    menuitem_history_follow->setCheckable(true);
    Timer_history_follow = new QTimer(this);
    Timer_history_follow->setObjectName(QStringLiteral("Timer_history_follow"));
    Timer_history_follow->setInterval(2000);
    connect(Timer_history_follow, &QTimer::timeout, this, &history_window::Timer_history_follow_Timer);
    // The timer runs only while the entry is ticked, so the log files are not looked at in between
    // when nobody follows them.
    connect(menuitem_history_follow, &QAction::toggled, Timer_history_follow, [this](bool on) {
        if (on)
            Timer_history_follow->start();
        else
            Timer_history_follow->stop();
    });
    menu_history_view->addSeparator();
    menuitem_history_last_hour = entry(menu_history_view, "menuitem_history_last_hour", QKeySequence());
    menuitem_history_last_day = entry(menu_history_view, "menuitem_history_last_day", QKeySequence());
    menuitem_history_last_week = entry(menu_history_view, "menuitem_history_last_week", QKeySequence());
    menuitem_history_all_of_it = entry(menu_history_view, "menuitem_history_all_of_it", QKeySequence());
    // Spans are in seconds, the unit of the log times: 3600 is an hour, 86400 a day.
    connect(menuitem_history_last_hour, &QAction::triggered, this, [this] { show_last(3600); });
    connect(menuitem_history_last_day, &QAction::triggered, this, [this] { show_last(86400); });
    connect(menuitem_history_last_week, &QAction::triggered, this, [this] { show_last(7 * 86400); });
    connect(menuitem_history_all_of_it, &QAction::triggered, Picture_history, &history_graph::show_all);
    // F10 opens the menus, as on other desktops.
    auto* menus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menus, &QShortcut::activated, this, [this] {
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(menu_history_file->menuAction());
    });

    connect(menuitem_history_open, &QAction::triggered, this, &history_window::ask_for_files);
    connect(menuitem_history_export_picture, &QAction::triggered, this, &history_window::ask_export_picture);
    connect(menuitem_history_export_csv, &QAction::triggered, this, &history_window::ask_export_range);
    connect(menuitem_history_report, &QAction::triggered, this, &history_window::ask_report);
    connect(menuitem_history_close, &QAction::triggered, this, &QWidget::close);
    connect(menuitem_history_all, &QAction::triggered, Picture_history, &history_graph::show_all);
}

// Makes one tree item per quantity, under its group, and records it in quantity_items_ by quantity
// index. The groups have to cover each index below parameter_count between them, since the loops
// elsewhere use quantity_items_[i] without a null check.
void history_window::build_quantity_list()
{
    filling_list_ = true;
    for (const auto& group : log_quantity_groups()) {
        auto* group_item = new QTreeWidgetItem(Tree_history_quantities);
        group_item->setFlags(Qt::ItemIsEnabled);
        for (std::size_t i = group.first; i < group.first + group.count; ++i) {
            auto* item = new QTreeWidgetItem(group_item, {log_quantity_name(i)});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // Quantities 0, 1 and 2 are ticked at the start, so a first log has curves to show
            // without a choice being made.
            item->setCheckState(0, i < 3 ? Qt::Checked : Qt::Unchecked);
            item->setData(0, Qt::UserRole, qulonglong(i));
            quantity_items_[i] = item;
        }
        // Groups that begin below index 9 start unfolded; one that begins at 9 or later starts
        // folded.
        group_item->setExpanded(group.first < 9);
    }
    filling_list_ = false;
    connect(Tree_history_quantities, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) {
        if (filling_list_)
            return;
        // What is already held is redrawn at once; columns that a log lacks are then queued for
        // reading and appear when that is done.
        refresh_series();
        read_again_for_shown();
    });
}

QString history_window::with_mnemonic(const char* caption, QChar letter) const
{
    // The letter where the caption has it, else its first letter: a
    // translation keeps a key of its own.
    QString text = tr_caption(caption);
    // An ampersand in the caption is doubled so that the menu shows it as a character. This has to
    // come before the mnemonic's own ampersand goes in, or that one would be doubled too. For
    // example, "Show all" with the letter W becomes "Sho&w all".
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const qsizetype at = text.indexOf(letter, 0, Qt::CaseInsensitive);
    return text.insert(at < 0 ? 0 : at, QLatin1Char('&'));
}

// May be called again after a change of language: each caption is set anew from its source text,
// and the texts composed from captions (file summary, read-out, description, statistics) are
// worked out again at the end.
void history_window::translate_captions()
{
    namespace c = history_caption;
    setWindowTitle(tr_caption(c::window));
    menu_history_file->setTitle(with_mnemonic(c::menu_file, u'F'));
    menuitem_history_open->setText(with_mnemonic(c::open, u'O'));
    menuitem_history_export_picture->setText(with_mnemonic(c::export_picture, u'P'));
    menuitem_history_export_csv->setText(with_mnemonic(c::export_range, u'R'));
    menuitem_history_report->setText(with_mnemonic(report_caption::menu_entry, u'T'));
    menuitem_history_close->setText(with_mnemonic(c::close, u'C'));
    menu_history_view->setTitle(with_mnemonic(c::menu_view, u'V'));
    menuitem_history_all->setText(with_mnemonic(c::show_all, u'W'));
    menuitem_history_statistics->setText(with_mnemonic(c::statistics, u'S'));
    menuitem_history_follow->setText(with_mnemonic(c::follow, u'F'));
    menuitem_history_last_hour->setText(with_mnemonic(c::last_hour, u'H'));
    menuitem_history_last_day->setText(with_mnemonic(c::last_day, u'D'));
    menuitem_history_last_week->setText(with_mnemonic(c::last_week, u'K'));
    menuitem_history_all_of_it->setText(with_mnemonic(c::all, u'A'));
    Dock_history_statistics->setWindowTitle(tr_caption(c::statistics));
    Text_history_statistics->setAccessibleName(tr_caption(c::statistics));
    Tree_history_quantities->setHeaderLabel(tr_caption(c::quantities));
    Tree_history_quantities->setAccessibleName(tr_caption(c::quantities));
    Picture_history->setAccessibleName(tr_caption(c::plot_name));
    // Setting a group's text raises itemChanged, which would rebuild the curves and might queue
    // readings. The block lasts until this method returns.
    const QSignalBlocker quiet(Tree_history_quantities);
    const auto& groups = log_quantity_groups();
    for (int g = 0; g < Tree_history_quantities->topLevelItemCount() && g < int(groups.size()); ++g)
        Tree_history_quantities->topLevelItem(g)->setText(0, tr_caption(groups[std::size_t(g)].caption));
    if (progress_)
        progress_->setCancelButtonText(tr_caption(c::cancel));
    show_file_summary();
    show_read_out(read_out_time_);
    describe_plot();
    show_statistics();
}

// Goes through the item's check box, so the curves and any reading needed follow just as after a
// tick by the user. An index out of range is ignored.
void history_window::show_quantity(std::size_t index, bool shown)
{
    if (index < quantity_items_.size())
        quantity_items_[index]->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
}

void history_window::ask_for_files()
{
    if (!services_.dialogs)
        return;
    const QString folder = services_.log_folder ? services_.log_folder() : QString();
    const QStringList paths = services_.dialogs->open_log_names(this, tr_caption(history_caption::open), folder);
    if (!paths.isEmpty())
        open_files(paths);
}

// Taking the path out of columns_lacking_ is what makes the reading a whole one: read_next adds
// columns to a held log only for paths marked there. read_again_for_shown sets that mark and calls
// queue_files directly.
void history_window::open_files(const QStringList& paths)
{
    // A file asked for anew is read whole.
    for (const QString& path : paths)
        columns_lacking_.remove(QFileInfo(path).absoluteFilePath());
    queue_files(paths);
}

void history_window::queue_files(const QStringList& paths)
{
    // A file open or waiting already is read again and counts once.
    QStringList counted;
    // A log that is open and also waiting to be read again stands in both lists, so duplicates are
    // removed before the number is held against the limit.
    for (const auto& log : logs_)
        counted << log->path;
    for (const QString& path : std::as_const(waiting_))
        counted << QFileInfo(path).absoluteFilePath();
    counted.removeDuplicates();
    qsizetype refused = 0;
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        // Known files never count against the limit. With one place left and three new paths, the
        // first is queued and refused ends at 2; a known path after them is still queued.
        const bool known = counted.contains(absolute);
        if (!known && counted.size() >= history_most_logs) {
            ++refused;
            continue;
        }
        if (!known)
            counted << absolute;
        waiting_ << path;
    }
    // Without waiting: more files may be on their way from other starts.
    if (refused > 0 && services_.messages)
        services_.messages->show_without_waiting(
            tr_caption(history_caption::too_many_logs).arg(history_most_logs).arg(refused));
    // While a reading runs, the new paths simply wait: take_result calls read_next when it ends.
    if (!loader_->running())
        read_next();
}

bool history_window::reading() const
{
    return loader_->running() || !waiting_.isEmpty();
}

// The loop ends only because take_result takes further paths off waiting_, so the loader's wait()
// has to let its finished signal be delivered here.
void history_window::wait_for_reading()
{
    while (reading())
        loader_->wait();
}

// Starts the reading of the first waiting path, or hides the progress dialog when none is left. It
// does not check whether the loader is busy, so callers have to see to that.
void history_window::read_next()
{
    if (waiting_.isEmpty()) {
        if (progress_)
            progress_->hide();
        return;
    }
    const QString path = waiting_.takeFirst();
    // The dialog is made once and used for later files as well, so its two connections to the
    // loader are made once too. Its range is in thousandths.
    if (!progress_) {
        progress_ = new QProgressDialog(this);
        progress_->setObjectName(QStringLiteral("Progress_history_reading"));
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setRange(0, 1000);
        progress_->setMinimumDuration(300);
        // Left on, these two would reset and close the dialog by themselves at 1000, before the
        // result is taken, and a reset also forgets that the user cancelled, which the take_
        // methods ask for.
        progress_->setAutoReset(false);
        progress_->setAutoClose(false);
        progress_->setCancelButtonText(tr_caption(history_caption::cancel));
        connect(progress_, &QProgressDialog::canceled, loader_, &log_loader::cancel);
        connect(loader_, &log_loader::progress, progress_, &QProgressDialog::setValue);
    }
    const QString reading = tr_caption(history_caption::reading).arg(QFileInfo(path).fileName());
    progress_->setLabelText(reading);
    progress_->setAccessibleName(reading);
    progress_->setValue(0);
    // Kept as an absolute path, as open logs keep theirs, so that the two can be compared as text.
    reading_path_ = QFileInfo(path).absoluteFilePath();
    // Only the quantities shown are kept: a year of all 40 is a gigabyte.
    // A log held whole that lacks some quantities ticked since is read for
    // those alone, so that it is not held twice.
    const log_columns shown = shown_columns();
    addition_.reset();
    const auto held = open_log_of(reading_path_);
    // Columns are added only if the path was marked as lacking some, the log is still open and it
    // was read whole, which its follower shows. With columns 0, 1, 2 held and 0, 1, 5 shown, only
    // 5 is read. The mark is removed first, so it is used up even when the other conditions fail.
    const log_columns adding =
        columns_lacking_.remove(reading_path_) && held != logs_.end() && (*held)->follower
        ? shown & ~(*held)->data.held
        : log_columns();
    // From here on, addition_ being set tells take_newest, take_part and take_result that the
    // lines belong to a log already open, not to a new one.
    if (adding.any())
        addition_.emplace((*held)->data, adding);
    loader_->start(path, adding.any() ? adding : shown);
}

// The log that the current reading fills: the one already in logs_ if it is shown, else arriving_,
// made at the first lines and given their name and columns.
history_window::open_log& history_window::arriving_log(const QString& path, const log_data& like)
{
    if (arriving_shown_)
        return *arriving_shown_;
    if (!arriving_) {
        arriving_ = std::make_unique<open_log>();
        arriving_->path = QFileInfo(path).absoluteFilePath();
        arriving_->data.name = like.name;
        arriving_->data.held = like.held;
        // The assembly works on the data inside this open_log, so the object must stay where it
        // is. Moving its unique_ptr into logs_ keeps the address.
        assembly_.emplace(arriving_->data);
    }
    return *arriving_;
}

bool history_window::is_open(const QString& absolute_path) const
{
    return std::any_of(logs_.begin(), logs_.end(), [&](const auto& open) { return open->path == absolute_path; });
}

// Shows a new log's newest lines before the rest is read. They are not used when columns are being
// added or when the log is open already; in those cases the lines that come through take_part do
// the work.
void history_window::take_newest(const QString& path, const std::shared_ptr<log_data>& lines)
{
    if ((progress_ && progress_->wasCanceled()) || addition_)
        return;
    open_log& log = arriving_log(path, *lines);
    // A log read again shows its old lines until it is whole.
    if (!arriving_shown_ && is_open(log.path))
        return;
    show_arriving(log, assembly_->take_newest(std::move(*lines)));
}

void history_window::take_part(const QString& path, const std::shared_ptr<log_data>& lines, double read_share)
{
    if (progress_ && progress_->wasCanceled())
        return;
    // Lines of an addition go to addition_ alone, and nothing is redrawn until take_result calls
    // its finish().
    if (addition_) {
        addition_->take_part(std::move(*lines));
        give_back_freed_memory();
        return;
    }
    open_log& log = arriving_log(path, *lines);
    show_arriving(log, assembly_->take_part(std::move(*lines), read_share));
}

// Has two stages. The first lines of a new log move it from arriving_ into logs_; each later call
// extends its pyramids and redraws. A log that is being read again, or has no lines yet, stays in
// arriving_ and out of sight.
void history_window::show_arriving(open_log& log, std::size_t unchanged)
{
    if (arriving_shown_) {
        // Done before the redraw, since the series take the pyramids as they find them. A column
        // without a pyramid gets one in series_of once it is shown.
        for (std::size_t i = 0; i < parameter_count; ++i)
            if (log.pyramids[i])
                log.pyramids[i]->extend(log.data.values[i], unchanged);
        refresh_series_keeping_view();
        show_file_summary();
        return;
    }
    if (is_open(log.path) || log.data.size() == 0)
        return;
    // The first lines of a new log: shown at once, the rest fills in.
    logs_.push_back(std::move(arriving_));
    // A plain pointer to a log that logs_ now owns; arriving_ is empty from here on. It has to be
    // cleared before that log is erased, as drop_arriving does.
    arriving_shown_ = logs_.back().get();
    // With the second log the curves of the first need its name in their labels, so all series are
    // made anew. Otherwise the existing labels stay right and the new curves are just added, with
    // colours that go on from the number already there.
    if (logs_.size() == 2)
        refresh_series();
    else
        Picture_history->add_series(series_of(*arriving_shown_, Picture_history->series().size()), all_times());
    show_file_summary();
}

// A view that showed everything goes on showing everything, also when the time range has grown.
// Any other view is put back as it was, with its chosen value ranges.
void history_window::refresh_series_keeping_view()
{
    const history_view before = Picture_history->view();
    const bool showing_all = before.time == Picture_history->all();
    refresh_series();
    if (!showing_all)
        Picture_history->set_view(before);
}

// Gives up a reading that failed, was cancelled or had no lines. A new log that was partly shown
// is taken off the plot; one being read again keeps its old lines, because those are a separate
// entry in logs_.
void history_window::drop_arriving()
{
    assembly_.reset();
    arriving_.reset();
    if (!arriving_shown_)
        return;
    const auto shown = std::find_if(logs_.begin(), logs_.end(), [&](const auto& open) { return open.get() == arriving_shown_; });
    // Cleared before the curves are refreshed, because show_statistics does nothing while it is
    // set.
    arriving_shown_ = nullptr;
    if (shown == logs_.end())
        return;
    logs_.erase(shown);
    refresh_series();
    show_file_summary();
}

// Ends a reading in one of five ways: cancelled, failed, columns added, no lines, or a whole log
// taken. Then the state of the reading is cleared and the next file started. Cancelling also
// empties the queue; a failure or an empty file lets the others go on.
void history_window::take_result(const QString& path, const std::shared_ptr<log_read_result>& result)
{
    // Both are asked, as the user may cancel after the loader has finished but before its result
    // arrives here.
    const bool cancelled = result->cancelled || (progress_ && progress_->wasCanceled());
    open_log* log = arriving_shown_ ? arriving_shown_ : arriving_.get();
    bool took = false;
    if (cancelled) {
        waiting_.clear();
        drop_arriving();
    } else if (!result->error.isEmpty()) {
        drop_arriving();
        tell(tr_caption(history_caption::cannot_read).arg(QDir::toNativeSeparators(path), result->error));
    } else if (addition_) {
        const auto held = open_log_of(QFileInfo(path).absoluteFilePath());
        // finish() returning false, or a log no longer open, sends the path to the front of the
        // queue. read_next has already used up its mark in columns_lacking_, so the next reading
        // is a whole one and not another addition.
        took = held != logs_.end() && addition_->finish((*held)->data);
        if (took)
            refresh_series_keeping_view();
        else
            waiting_.prepend(path); // the file has other lines now: read whole
    } else if (!log || log->data.size() == 0) {
        drop_arriving();
        tell(tr_caption(history_caption::no_lines).arg(QDir::toNativeSeparators(path)));
    } else {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        // The usual spacing of all lines, as one reading finds it.
        assembly_->finish();
        took = true;
        // The follower is what marks a log as whole: the follow timer passes over logs without
        // one, and read_next adds columns only to logs that have one. It is given how far this
        // reading got, so that later growth can be told from a replaced file.
        log->follower =
            std::make_unique<log_follower>(absolute, result->bytes_read, result->first_bytes, result->ends_inside_a_line);
        // A log shown while it arrived is already in logs_ and only needs its final state drawn.
        // Else it is still in arriving_, either because it replaces an open log or because none of
        // its lines were shown before.
        if (arriving_shown_) {
            arriving_shown_ = nullptr;
            refresh_series_keeping_view();
        } else {
            // Read again, it keeps its place (and its curves their colours).
            const auto same = open_log_of(absolute);
            if (same != logs_.end())
                *same = std::move(arriving_);
            else
                logs_.push_back(std::move(arriving_));
            refresh_series();
        }
        show_file_summary();
    }
    // arriving_log returns whatever it still finds here, so these have to be empty before another
    // reading starts, or the next file's lines would go into this log.
    assembly_.reset();
    arriving_.reset();
    addition_.reset();
    // Also clears the dialog's cancelled state, so it comes after the last use of wasCanceled()
    // and before the next file.
    if (progress_)
        progress_->reset();
    emit file_done(path);
    // Ticked while it was read; not after a failed reading, which would only fail again.
    if (took)
        read_again_for_shown();
    read_next();
}

// Spans from the earliest to the latest line over all logs that have lines: 100 to 200 and 150 to
// 400 give 100 to 400. The result is never of zero length: a single line at 100 gives 100 to 160,
// and no logs at all give 0 to 60.
time_range history_window::all_times() const
{
    time_range all{0, 0};
    bool first = true;
    for (const auto& log : logs_) {
        if (log->data.size() == 0)
            continue;
        const double from = log->data.first_time();
        const double to = log->data.last_time();
        all = first ? time_range{from, to} : time_range{std::min(all.from, from), std::max(all.to, to)};
        first = false;
    }
    if (!(all.span() > 0))
        all.to = all.from + 60; // one line: a minute around it
    return all;
}

// Makes the series of one log for the ticked quantities it holds. Colours go on from first_colour
// and wrap after twelve: starting at 11, the second curve gets colour 0. The series point into the
// log's data and pyramids, so the graph needs new ones whenever either is freed.
std::vector<history_series> history_window::series_of(open_log& log, std::size_t first_colour)
{
    std::vector<history_series> series;
    for (std::size_t i = 0; i < parameter_count; ++i) {
        auto& pyramid = log.pyramids[i];
        if (quantity_items_[i]->checkState(0) != Qt::Checked) {
            // Columns no longer shown give their pyramids back.
            pyramid.reset();
            continue;
        }
        // Ticked since the log was read: it comes with the next reading.
        if (!log.data.holds(i))
            continue;
        // Built when the column is first shown and kept for later refreshes, so that a change of
        // other ticks does not go through this column's lines again.
        if (!pyramid)
            pyramid = std::make_unique<min_max_pyramid>(log.data.values[i]);
        // With several logs, each curve says whose it is.
        const QString label =
            (logs_.size() > 1 ? log.data.name + QStringLiteral(": ") : QString()) + log_quantity_name(i);
        series.push_back({{&log.data, i, pyramid.get()},
                          axis_unit_of(i),
                          series_colours[(first_colour + series.size()) % series_colours.size()],
                          label});
    }
    return series;
}

// Builds the series of all logs from nothing. The count so far is passed on as the first colour:
// after a log with three curves, the next one starts at colour 3.
void history_window::refresh_series()
{
    std::vector<history_series> series;
    for (const auto& log : logs_) {
        auto own = series_of(*log, series.size());
        series.insert(series.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    Picture_history->set_series(std::move(series), all_times());
}

log_columns history_window::shown_columns() const
{
    log_columns columns;
    for (std::size_t i = 0; i < parameter_count; ++i)
        columns[i] = quantity_items_[i]->checkState(0) == Qt::Checked;
    return columns;
}

// Keeps a log from being queued twice. reading_path_ still names the last file after its reading
// has ended, so it counts only while the loader runs; waiting paths are kept as they were given
// and are made absolute to compare.
bool history_window::waiting_or_reading(const QString& absolute_path) const
{
    if (loader_->running() && reading_path_ == absolute_path)
        return true;
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [&](const QString& path) { return QFileInfo(path).absoluteFilePath() == absolute_path; });
}

// Queues each open log that lacks a ticked column. Columns held but no longer ticked ask for
// nothing. A log that is being read is left out, and take_result calls this again once it has been
// taken.
void history_window::read_again_for_shown()
{
    const log_columns shown = shown_columns();
    QStringList again;
    for (const auto& log : logs_)
        if ((shown & ~log->data.held).any() && !waiting_or_reading(log->path))
            again << log->path;
    if (again.isEmpty())
        return;
    // Only the columns it lacks are read for a log held whole.
    for (const QString& path : std::as_const(again))
        columns_lacking_ << path;
    // The marks above have to be set first, since queue_files may start a reading at once. It is
    // used instead of open_files, which would remove them.
    queue_files(again);
}

history_window::open_log_iterator history_window::open_log_of(const QString& absolute_path)
{
    return std::find_if(logs_.begin(), logs_.end(), [&](const auto& open) { return open->path == absolute_path; });
}

// Adds what the logs have gained since the last look, and moves the view along only if it reached
// the end of the data. Replaced files are collected first and opened after the walk over logs_.
void history_window::Timer_history_follow_Timer()
{
    const history_view before = Picture_history->view();
    // View and range are taken before anything is added. The view counts as at the end within a
    // millionth of the range, 0.0864 s for a day, so that rounding after a pan or zoom does not
    // stop it from following.
    const time_range all_before = Picture_history->all();
    // At the end is where the newest lines go on showing.
    const bool at_end = before.time.to >= all_before.to - 1e-6 * std::max(1.0, all_before.span());
    bool grew = false;
    QStringList again;
    for (const auto& log : logs_) {
        // Still being read: followed once it is whole.
        if (!log->follower)
            continue;
        log_growth growth = log->follower->look();
        if (growth.what == log_growth::kind::replaced) {
            again << log->path;
        } else if (growth.what == log_growth::kind::grew) {
            // The parser is given the columns this log holds, so that the new lines have the same
            // columns as the data they are appended to.
            log_parser parser(log->data.name, 0, false, log->data.held);
            parser.feed(growth.lines);
            append_log(log->data, parser.finish());
            // The columns may have moved: their pyramids are made anew.
            for (auto& pyramid : log->pyramids)
                pyramid.reset();
            grew = true;
        }
    }
    if (grew) {
        refresh_series();
        show_file_summary();
        // A view of everything becomes the new range. One that only touched the end keeps its
        // width: 40 to 100 of a log that grows from 100 to 110 is panned by 10, to 50 to 110. A
        // view that ends earlier stays where it is.
        const time_range all = Picture_history->all();
        history_view next = before;
        if (at_end && before.time == all_before)
            next.time = all;
        else if (at_end)
            next.time = pan_range({before.time.from, before.time.to}, all.to - before.time.to, all);
        Picture_history->set_view(std::move(next));
    }
    // Read again from the start, unless a reading of it is on its way.
    for (const QString& path : again)
        if (!waiting_or_reading(path))
            open_files({path});
}

// Shows the last span seconds of the data, cut off at its start: of 0 to 5000 the last 3600 are
// 1400 to 5000, while 0 to 2000 is shown whole. The new view lists no value ranges, so each axis
// fits its values again.
void history_window::show_last(double span)
{
    const time_range all = Picture_history->all();
    history_view next;
    next.time = {std::max(all.from, all.to - span), all.to};
    Picture_history->set_view(std::move(next));
}

QString history_window::read_out() const
{
    return Label_history_read_out->text();
}

// Shows the values nearest to time t, a line of text for each log. The time is remembered so that
// the text can be made again after a zoom, new data or a change of language; NaN means no time and
// clears it.
void history_window::show_read_out(double t)
{
    read_out_time_ = t;
    if (std::isnan(t) || logs_.empty()) {
        Label_history_read_out->clear();
        return;
    }
    QStringList parts;
    const QLocale locale = this->locale();
    for (const auto& log : logs_) {
        const auto line = nearest_line(log->data, t);
        if (!line)
            continue;
        // Another time's values beside the cursor's would mislead: a log
        // with no line within two of its intervals says so.
        const double off_by = std::abs(log->data.times[*line] - t);
        // With a typical interval of 10 s, a line up to 20 s away is shown with its values, and
        // one 25 s away is not.
        if (off_by > 2 * log->data.typical_interval) {
            parts << log->data.name + QStringLiteral(": ") + tr_caption(history_caption::no_line_here);
            continue;
        }
        QStringList values;
        for (std::size_t i = 0; i < parameter_count; ++i) {
            if (quantity_items_[i]->checkState(0) != Qt::Checked)
                continue;
            if (!log->data.holds(i))
                continue;
            // NaN stands for a value the log does not have at this line, and is shown as question
            // marks.
            const float v = log->data.values[i][*line];
            values << log_quantity_name(i) + QStringLiteral(" = ") +
                          (std::isnan(v) ? QStringLiteral("???") : locale.toString(double(v), 'g', 7));
        }
        parts << log->data.name + QStringLiteral(" ") + wall_clock_text(log->data.times[*line], locale) +
                     QStringLiteral(": ") + values.join(QStringLiteral("; "));
    }
    Label_history_read_out->setText(parts.join(QLatin1Char('\n')));
}

// Puts the plot into words for a screen reader: the logs and the time range in view, then the
// lowest and highest value of each curve within it. It has to be called after each change of view,
// series or language.
void history_window::describe_plot()
{
    namespace c = history_caption;
    const history_view& view = Picture_history->view();
    const QLocale locale = this->locale();
    QStringList names;
    for (const auto& log : logs_)
        names << log->data.name;
    QStringList parts;
    if (!logs_.empty())
        parts << names.join(QStringLiteral(", ")) + QStringLiteral(": ") +
                     tr_caption(c::plot_range).arg(wall_clock_text(view.time.from, locale),
                                                   wall_clock_text(view.time.to, locale));
    for (const history_series& s : Picture_history->series()) {
        const value_span span = column_span_in(s.column, view.time);
        parts << s.label + QStringLiteral(": ") +
                     (span.empty() ? tr_caption(c::no_values_in_view)
                                   : tr_caption(c::plot_range).arg(locale.toString(double(span.low), 'g', 7),
                                                                   locale.toString(double(span.high), 'g', 7)));
    }
    Picture_history->setAccessibleDescription(parts.join(QStringLiteral("; ")));
}

// One heading per log with the time range in view, then a line for each ticked quantity. The
// figures cover only that range, so they change with each zoom or pan.
QString history_window::statistics_text() const
{
    namespace c = history_caption;
    const time_range range = Picture_history->view().time;
    const QLocale locale = this->locale();
    const auto number = [&](double v) { return locale.toString(v, 'g', 7); };
    QStringList lines;
    for (const auto& log : logs_) {
        lines << log->data.name + QStringLiteral(": ") +
                     tr_caption(c::plot_range).arg(wall_clock_text(range.from, locale), wall_clock_text(range.to, locale));
        for (std::size_t i = 0; i < parameter_count; ++i) {
            if (quantity_items_[i]->checkState(0) != Qt::Checked)
                continue;
            const column_statistics s = range_statistics(log->data, i, range);
            if (s.values == 0) {
                lines << log_quantity_name(i) + QStringLiteral(": ") + tr_caption(c::no_values_in_view);
                continue;
            }
            QString line = tr_caption(c::statistics_line)
                               .arg(log_quantity_name(i), number(double(s.least)), wall_clock_text(s.least_time, locale),
                                    number(double(s.greatest)), wall_clock_text(s.greatest_time, locale), number(s.mean));
            // The energy may be absent, or present but not known; it is added to the line only
            // when it is both there and known. If the counter went back, the number of parts is
            // told as well.
            if (s.energy && s.energy->known()) {
                line += QStringLiteral("; ") + tr_caption(c::energy_used_line).arg(number(s.energy->used));
                if (s.energy->went_back)
                    line += QStringLiteral(" (") + tr_caption(c::counter_went_back).arg(s.energy->parts) +
                            QLatin1Char(')');
            }
            lines << line;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void history_window::show_statistics()
{
    // Worked out only while the panel shows: a year of lines takes a while.
    if (!Dock_history_statistics->isVisibleTo(this) && !menuitem_history_statistics->isChecked())
        return;
    // Nor at every part of a log being read: once it is whole.
    if (arriving_shown_)
        return;
    // Setting the text would drop the reader's selection and scroll position, so the same text is
    // not set again.
    const QString text = statistics_text();
    if (Text_history_statistics->toPlainText() != text)
        Text_history_statistics->setPlainText(text);
}

void history_window::show_file_summary()
{
    QStringList lines;
    for (const auto& log : logs_) {
        const log_counts& c = log->data.counts;
        QString text = log->data.name + QStringLiteral(": ") + tr_caption(history_caption::lines).arg(c.lines);
        const std::pair<std::size_t, const char*> notes[] = {
            {c.torn_lines, history_caption::torn_lines},
            {c.unreadable_lines, history_caption::unreadable_lines},
            {c.time_back_lines, history_caption::time_back_lines},
            {c.missing_values, history_caption::missing_values},
            {c.bad_values, history_caption::bad_values},
        };
        for (const auto& [count, caption] : notes)
            if (count > 0)
                text += QStringLiteral(", ") + tr_caption(caption).arg(count);
        lines << text;
    }
    Label_history_files->setText(lines.join(QLatin1Char('\n')));
}

void history_window::tell(const QString& text)
{
    if (services_.messages)
        services_.messages->show(text);
}

// The picture is encoded in memory first, so a failed encoding leaves the file at path untouched.
// Only a failed write is told to the user; both return false.
bool history_window::export_picture(const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!Picture_history->picture().save(&buffer, "PNG"))
        return false;
    const file_save_result saved = save_file_whole(path, bytes);
    if (!saved)
        tell(tr_caption(history_caption::cannot_write).arg(QDir::toNativeSeparators(path), saved.error));
    return saved.saved;
}

// Writes the lines within the time in view, one CSV file per log. It stops at the first log that
// cannot be read or written and returns false; files written before that stay.
bool history_window::export_range(const QString& path)
{
    if (logs_.empty())
        return false;
    // One log per file: the first log goes to path, every other beside it
    // with its own name added.
    const QFileInfo target(path);
    for (std::size_t k = 0; k < logs_.size(); ++k) {
        // For path "out.csv" and a second log named "b", the second file is "out-b.csv" in the
        // same folder.
        QString file = path;
        if (k > 0)
            file = target.dir().filePath(target.completeBaseName() + QLatin1Char('-') + logs_[k]->data.name +
                                         QStringLiteral(".csv"));
        // Every column goes out: a log that keeps only those shown is read whole for it.
        const log_data* lines = &logs_[k]->data;
        // Declared outside the branch because lines may point into it until the file is saved. It
        // is freed before the next log, so at most one log is read whole at a time.
        log_read_result whole;
        if (!lines->held.all()) {
            whole = read_log_file(logs_[k]->path);
            if (!whole.error.isEmpty()) {
                tell(tr_caption(history_caption::cannot_read).arg(QDir::toNativeSeparators(logs_[k]->path), whole.error));
                return false;
            }
            lines = &whole.data;
        }
        const file_save_result saved = save_file_whole(file, log_range_csv(*lines, Picture_history->view().time));
        if (!saved) {
            tell(tr_caption(history_caption::cannot_write).arg(QDir::toNativeSeparators(file), saved.error));
            return false;
        }
    }
    return true;
}

void history_window::ask_export_picture()
{
    if (!services_.dialogs)
        return;
    // Beside the first log shown, else in the log folder.
    const QString folder = !logs_.empty() ? QFileInfo(logs_.front()->path).absolutePath()
        : services_.log_folder            ? services_.log_folder()
                                          : QString();
    const QString suggested = folder.isEmpty() ? QStringLiteral("history.png")
                                               : QDir(folder).filePath(QStringLiteral("history.png"));
    const QString path = services_.dialogs->save_file_name(this, tr_caption(history_caption::export_picture), suggested,
                                                           QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty())
        export_picture(path);
}

void history_window::ask_export_range()
{
    if (!services_.dialogs || logs_.empty())
        return;
    // A log named "june" suggests "june-range.csv" in its own folder, so the suggestion does not
    // fall on the log itself.
    const QString suggested = QFileInfo(logs_.front()->path).dir().filePath(logs_.front()->data.name +
                                                                            QStringLiteral("-range.csv"));
    const QString path = services_.dialogs->save_file_name(this, tr_caption(history_caption::export_range), suggested,
                                                           QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        export_range(path);
}
