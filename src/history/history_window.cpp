// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_window.h"

#include "app/platform.h"
#include "base/file_writes.h"
#include "history/history_captions.h"
#include "history/log_loader.h"
#include "history/report_captions.h"
#include "logs/axis_ticks.h"
#include "logs/log_decimation.h"
#include "logs/log_export.h"
#include "logs/log_quantities.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QSplitter>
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
    const QString unit = log_quantity_unit(index);
    return unit.isEmpty() ? QStringLiteral("PF") : unit;
}

} // namespace

history_window::history_window(history_services services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("Form_history"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    loader_ = new log_loader(this);

    auto* splitter = new QSplitter(this);
    Tree_history_quantities = new QTreeWidget(splitter);
    Tree_history_quantities->setObjectName(QStringLiteral("Tree_history_quantities"));
    Tree_history_quantities->setHeaderHidden(true);
    Tree_history_quantities->setMinimumWidth(200);

    auto* right = new QWidget(splitter);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    Picture_history = new history_graph(right);
    Label_history_read_out = new QLabel(right);
    Label_history_read_out->setObjectName(QStringLiteral("Label_history_read_out"));
    Label_history_read_out->setWordWrap(true);
    Label_history_read_out->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label_history_read_out->setMinimumHeight(Label_history_read_out->fontMetrics().lineSpacing() * 2);
    Label_history_files = new QLabel(right);
    Label_history_files->setObjectName(QStringLiteral("Label_history_files"));
    Label_history_files->setWordWrap(true);
    column->addWidget(Picture_history, 1);
    column->addWidget(Label_history_read_out);
    column->addWidget(Label_history_files);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    build_menus();
    build_quantity_list();
    translate_captions();
    connect(Picture_history, &history_graph::pointer_at, this, &history_window::show_read_out);
    connect(loader_, &log_loader::finished, this, &history_window::take_result);
    resize(1000, 600);
}

history_window::~history_window() = default;

QString history_window::tr_caption(const char* caption) const
{
    const QString text = QString::fromUtf8(caption);
    return services_.translate ? services_.translate(text) : text;
}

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
    menuitem_history_export_picture = entry(menu_history_file, "menuitem_history_export_picture", QKeySequence());
    menuitem_history_export_csv = entry(menu_history_file, "menuitem_history_export_csv", QKeySequence());
    menuitem_history_report = entry(menu_history_file, "menuitem_history_report", QKeySequence());
    menu_history_file->addSeparator();
    menuitem_history_close = entry(menu_history_file, "menuitem_history_close", QKeySequence::Close);
    menu_history_view = menuBar()->addMenu(QString());
    menu_history_view->setObjectName(QStringLiteral("menu_history_view"));
    menuitem_history_all = entry(menu_history_view, "menuitem_history_all", QKeySequence(Qt::Key_Home));

    connect(menuitem_history_open, &QAction::triggered, this, &history_window::ask_for_files);
    connect(menuitem_history_export_picture, &QAction::triggered, this, &history_window::ask_export_picture);
    connect(menuitem_history_export_csv, &QAction::triggered, this, &history_window::ask_export_range);
    connect(menuitem_history_report, &QAction::triggered, this, &history_window::ask_report);
    connect(menuitem_history_close, &QAction::triggered, this, &QWidget::close);
    connect(menuitem_history_all, &QAction::triggered, Picture_history, &history_graph::show_all);
}

void history_window::build_quantity_list()
{
    filling_list_ = true;
    for (const auto& group : log_quantity_groups()) {
        auto* group_item = new QTreeWidgetItem(Tree_history_quantities);
        group_item->setFlags(Qt::ItemIsEnabled);
        for (std::size_t i = group.first; i < group.first + group.count; ++i) {
            auto* item = new QTreeWidgetItem(group_item, {log_quantity_name(i)});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(0, i < 3 ? Qt::Checked : Qt::Unchecked);
            item->setData(0, Qt::UserRole, qulonglong(i));
            quantity_items_[i] = item;
        }
        group_item->setExpanded(group.first < 9);
    }
    filling_list_ = false;
    connect(Tree_history_quantities, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) {
        if (!filling_list_)
            refresh_series();
    });
}

void history_window::translate_captions()
{
    namespace c = history_caption;
    setWindowTitle(tr_caption(c::window));
    menu_history_file->setTitle(tr_caption(c::menu_file));
    menuitem_history_open->setText(tr_caption(c::open));
    menuitem_history_export_picture->setText(tr_caption(c::export_picture));
    menuitem_history_export_csv->setText(tr_caption(c::export_range));
    menuitem_history_report->setText(tr_caption(report_caption::menu_entry));
    menuitem_history_close->setText(tr_caption(c::close));
    menu_history_view->setTitle(tr_caption(c::menu_view));
    menuitem_history_all->setText(tr_caption(c::show_all));
    const QSignalBlocker quiet(Tree_history_quantities);
    const auto& groups = log_quantity_groups();
    for (int g = 0; g < Tree_history_quantities->topLevelItemCount() && g < int(groups.size()); ++g)
        Tree_history_quantities->topLevelItem(g)->setText(0, tr_caption(groups[std::size_t(g)].caption));
    if (progress_)
        progress_->setCancelButtonText(tr_caption(c::cancel));
    show_file_summary();
}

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

void history_window::open_files(const QStringList& paths)
{
    waiting_ += paths;
    if (!loader_->running())
        read_next();
}

bool history_window::reading() const
{
    return loader_->running() || !waiting_.isEmpty();
}

void history_window::wait_for_reading()
{
    while (reading())
        loader_->wait();
}

void history_window::read_next()
{
    if (waiting_.isEmpty()) {
        if (progress_)
            progress_->hide();
        return;
    }
    const QString path = waiting_.takeFirst();
    if (!progress_) {
        progress_ = new QProgressDialog(this);
        progress_->setObjectName(QStringLiteral("Progress_history_reading"));
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setRange(0, 1000);
        progress_->setMinimumDuration(300);
        progress_->setAutoReset(false);
        progress_->setAutoClose(false);
        progress_->setCancelButtonText(tr_caption(history_caption::cancel));
        connect(progress_, &QProgressDialog::canceled, loader_, &log_loader::cancel);
        connect(loader_, &log_loader::progress, progress_, &QProgressDialog::setValue);
    }
    progress_->setLabelText(tr_caption(history_caption::reading).arg(QFileInfo(path).fileName()));
    progress_->setValue(0);
    loader_->start(path);
}

void history_window::take_result(const QString& path, const std::shared_ptr<log_read_result>& result)
{
    const bool cancelled = result->cancelled || (progress_ && progress_->wasCanceled());
    if (cancelled) {
        waiting_.clear();
    } else if (!result->error.isEmpty()) {
        tell(tr_caption(history_caption::cannot_read).arg(QDir::toNativeSeparators(path), result->error));
    } else if (result->data.size() == 0) {
        tell(tr_caption(history_caption::no_lines).arg(QDir::toNativeSeparators(path)));
    } else {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        std::erase_if(logs_, [&](const auto& log) { return log->path == absolute; });
        auto log = std::make_unique<open_log>();
        log->path = absolute;
        log->data = std::move(result->data);
        logs_.push_back(std::move(log));
        refresh_series();
        show_file_summary();
    }
    if (progress_)
        progress_->reset();
    emit file_done(path);
    read_next();
}

void history_window::refresh_series()
{
    std::vector<history_series> series;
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
    for (std::size_t i = 0; i < parameter_count; ++i) {
        if (quantity_items_[i]->checkState(0) != Qt::Checked)
            continue;
        for (const auto& log : logs_) {
            auto& pyramid = log->pyramids[i];
            if (!pyramid)
                pyramid = std::make_unique<min_max_pyramid>(log->data.values[i]);
            // With several logs, each curve says whose it is.
            const QString label = (logs_.size() > 1 ? log->data.name + QStringLiteral(": ") : QString()) +
                                  log_quantity_name(i);
            series.push_back({{&log->data, i, pyramid.get()},
                              axis_unit_of(i),
                              series_colours[series.size() % series_colours.size()],
                              label});
        }
    }
    // Columns no longer shown give their pyramids back.
    for (const auto& log : logs_)
        for (std::size_t i = 0; i < parameter_count; ++i)
            if (quantity_items_[i]->checkState(0) != Qt::Checked)
                log->pyramids[i].reset();
    Picture_history->set_series(std::move(series), all);
}

QString history_window::read_out() const
{
    return Label_history_read_out->text();
}

void history_window::show_read_out(double t)
{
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
        QStringList values;
        for (std::size_t i = 0; i < parameter_count; ++i) {
            if (quantity_items_[i]->checkState(0) != Qt::Checked)
                continue;
            const float v = log->data.values[i][*line];
            values << log_quantity_name(i) + QStringLiteral(" = ") +
                          (std::isnan(v) ? QStringLiteral("???") : locale.toString(double(v), 'g', 7));
        }
        parts << log->data.name + QStringLiteral(" ") + wall_clock_text(log->data.times[*line], locale) +
                     QStringLiteral(": ") + values.join(QStringLiteral("; "));
    }
    Label_history_read_out->setText(parts.join(QLatin1Char('\n')));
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

bool history_window::export_range(const QString& path)
{
    if (logs_.empty())
        return false;
    // One log per file: the first log goes to path, every other beside it
    // with its own name added.
    const QFileInfo target(path);
    for (std::size_t k = 0; k < logs_.size(); ++k) {
        QString file = path;
        if (k > 0)
            file = target.dir().filePath(target.completeBaseName() + QLatin1Char('-') + logs_[k]->data.name +
                                         QStringLiteral(".csv"));
        const file_save_result saved = save_file_whole(file, log_range_csv(logs_[k]->data, Picture_history->view().time));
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
    const QString suggested = QFileInfo(logs_.front()->path).dir().filePath(logs_.front()->data.name +
                                                                            QStringLiteral("-range.csv"));
    const QString path = services_.dialogs->save_file_name(this, tr_caption(history_caption::export_range), suggested,
                                                           QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        export_range(path);
}
