// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/traffic_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int append_interval_ms = 1000;

} // namespace

traffic_view::traffic_view(const parameter_catalogue& catalogue, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , catalogue_(catalogue)
{
    setObjectName(QStringLiteral("traffic_view"));
    setWindowTitle(QStringLiteral("Traffic"));

    Text_traffic = new QPlainTextEdit(this);
    Text_traffic->setObjectName(QStringLiteral("Text_traffic"));
    Text_traffic->setReadOnly(true);
    Text_traffic->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text_traffic->setMaximumBlockCount(static_cast<int>(traffic_log::capacity));
    Text_traffic->setAccessibleName(QStringLiteral("Traffic"));
    plain_scroll_bar_style_ = QStyleFactory::create(QStringLiteral("Windows"));
    if (plain_scroll_bar_style_) {
        plain_scroll_bar_style_->setParent(this);
        Text_traffic->verticalScrollBar()->setStyle(plain_scroll_bar_style_);
        Text_traffic->horizontalScrollBar()->setStyle(plain_scroll_bar_style_);
    }

    Command_traffic_pause = new QPushButton(QStringLiteral("Pause"), this);
    Command_traffic_pause->setObjectName(QStringLiteral("Command_traffic_pause"));
    Command_traffic_pause->setCheckable(true);
    Command_traffic_clear = new QPushButton(QStringLiteral("Clear"), this);
    Command_traffic_clear->setObjectName(QStringLiteral("Command_traffic_clear"));
    Command_traffic_copy = new QPushButton(QStringLiteral("Copy"), this);
    Command_traffic_copy->setObjectName(QStringLiteral("Command_traffic_copy"));
    Command_traffic_save = new QPushButton(QStringLiteral("Save\u2026"), this);
    Command_traffic_save->setObjectName(QStringLiteral("Command_traffic_save"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command_traffic_pause);
    buttons->addWidget(Command_traffic_clear);
    buttons->addWidget(Command_traffic_copy);
    buttons->addWidget(Command_traffic_save);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Text_traffic);

    // Paused, the list stands still (what came before the pause is drawn
    // first) while recording goes on; going on shows everything kept meanwhile.
    connect(Command_traffic_pause, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            append_waiting_lines();
        else
            show_all();
    });
    connect(Command_traffic_clear, &QPushButton::clicked, this, &traffic_view::clear);
    connect(Command_traffic_copy, &QPushButton::clicked, this, &traffic_view::copy);
    connect(Command_traffic_save, &QPushButton::clicked, this, &traffic_view::save_requested);
    // The newest line stays in view unless the user scrolled up; the list's
    // layout may grow the range after an append, so follow the range itself.
    QScrollBar* bar = Text_traffic->verticalScrollBar();
    connect(bar, &QAbstractSlider::valueChanged, this,
            [this, bar](int value) { following_newest_ = value >= bar->maximum(); });
    connect(bar, &QAbstractSlider::rangeChanged, this, [this, bar](int, int maximum) {
        if (following_newest_)
            bar->setValue(maximum);
    });
    append_timer_.setSingleShot(true);
    append_timer_.setInterval(append_interval_ms);
    connect(&append_timer_, &QTimer::timeout, this, &traffic_view::append_waiting_lines);
}

void traffic_view::take_fixed_font()
{
    // Loading the fixed font costs the program's start; most sessions never
    // open this window.
    if (fixed_font_taken_)
        return;
    // Set once, so later openings also keep whatever size the user gave the window.
    fixed_font_taken_ = true;
    Text_traffic->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Measured after the font is set, because the size is meant as 110 characters by 30 lines of
    // that font.
    const QFontMetrics metrics(Text_traffic->font());
    resize(metrics.horizontalAdvance(QLatin1Char('0')) * 110, metrics.lineSpacing() * 30);
}

void traffic_view::setVisible(bool visible)
{
    // Before the window is mapped, so that it opens at its size.
    if (visible)
        take_fixed_font();
    QWidget::setVisible(visible);
}

void traffic_view::record(const traffic_event& event)
{
    log_.record(event);
    came_in();
}

void traffic_view::note(qint64 when_ms, const QString& text)
{
    log_.note(when_ms, text);
    came_in();
}

void traffic_view::came_in()
{
    if (!isVisible() || paused())
        return;
    waiting_ = std::min(waiting_ + 1, log_.size());
    if (!append_timer_.isActive())
        append_timer_.start();
}

void traffic_view::append_waiting_lines()
{
    append_timer_.stop();
    if (waiting_ == 0)
        return;
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(waiting_));
    for (std::size_t i = log_.size() - waiting_; i < log_.size(); ++i)
        lines << describe_traffic(log_.at(i), catalogue_);
    waiting_ = 0;

    // Scrolled up to read older lines, those stay where they are while the
    // oldest go. Following, the view goes back to the end: dropping the
    // oldest lines can move it up one without the range changing.
    QScrollBar* bar = Text_traffic->verticalScrollBar();
    const bool following = following_newest_;
    const int top_line = bar->value();
    const int lines_before = Text_traffic->blockCount();
    Text_traffic->appendPlainText(lines.join(QLatin1Char('\n')));
    if (!following) {
        const int dropped = lines_before + static_cast<int>(lines.size()) - Text_traffic->blockCount();
        bar->setValue(std::max(0, top_line - dropped));
    } else {
        bar->setValue(bar->maximum());
    }
}

QString traffic_view::shown_lines() const
{
    return Text_traffic->toPlainText();
}

void traffic_view::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs even when paused, so reopening the window brings a paused list up to date.
    show_all();
}

void traffic_view::show_all()
{
    append_timer_.stop();
    waiting_ = 0;
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(log_.size()));
    for (std::size_t i = 0; i < log_.size(); ++i)
        lines << describe_traffic(log_.at(i), catalogue_);
    Text_traffic->setPlainText(lines.join(QLatin1Char('\n')));
    // The newest line, from its start: time and direction come first.
    Text_traffic->moveCursor(QTextCursor::End);
    Text_traffic->moveCursor(QTextCursor::StartOfLine);
    following_newest_ = true;
    Text_traffic->verticalScrollBar()->setValue(Text_traffic->verticalScrollBar()->maximum());
    Text_traffic->horizontalScrollBar()->setValue(0);
}

void traffic_view::clear()
{
    log_.clear();
    append_timer_.stop();
    waiting_ = 0;
    Text_traffic->clear();
}

void traffic_view::copy() const
{
    if (auto* clipboard = QApplication::clipboard())
        clipboard->setText(shown_lines());
}
