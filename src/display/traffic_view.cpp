/*
 * Shows the traffic log as text in its own window. Each event goes into the log first; if the
 * window is visible and not paused, its line is also queued and a timer appends the queue in one
 * go. Opening the window or ending a pause rebuilds the text from the log, which is the complete
 * record, and drops the queue. The log, the queue and the text must therefore be cleared together.
 */
#include "display/traffic_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The catalogue is kept by reference and must outlive this window.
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
    // The text drops its oldest lines at the same count as the log, so the two keep the same span
    // of events.
    Text_traffic->setMaximumBlockCount(static_cast<int>(traffic_log::capacity));
    Text_traffic->setAccessibleName(QStringLiteral("Traffic"));

    Command_traffic_pause = new QPushButton(QStringLiteral("Pause"), this);
    Command_traffic_pause->setObjectName(QStringLiteral("Command_traffic_pause"));
    Command_traffic_pause->setCheckable(true);
    Command_traffic_clear = new QPushButton(QStringLiteral("Clear"), this);
    Command_traffic_clear->setObjectName(QStringLiteral("Command_traffic_clear"));
    Command_traffic_copy = new QPushButton(QStringLiteral("Copy"), this);
    Command_traffic_copy->setObjectName(QStringLiteral("Command_traffic_copy"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command_traffic_pause);
    buttons->addWidget(Command_traffic_clear);
    buttons->addWidget(Command_traffic_copy);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Text_traffic);

    // Paused, the list stands still while recording goes on; going on shows
    // everything kept meanwhile.
    connect(Command_traffic_pause, &QPushButton::toggled, this, [this](bool on) {
        // Lines queued before the pause are put out at once, so the list stops at the last event
        // recorded before it.
        if (on)
            append_waiting_lines();
        else
            show_all();
    });
    connect(Command_traffic_clear, &QPushButton::clicked, this, &traffic_view::clear);
    connect(Command_traffic_copy, &QPushButton::clicked, this, &traffic_view::copy);
    // Single shot: the first queued line starts the 100 ms wait, and nothing runs while there is
    // no traffic.
    append_timer_.setSingleShot(true);
    append_timer_.setInterval(100);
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
    if (!isVisible() || paused())
        return;
    waiting_lines_ << describe_traffic(event, catalogue_);
    // A running timer is left alone; restarting it for each event would put off the append for as
    // long as traffic keeps coming.
    if (!append_timer_.isActive())
        append_timer_.start();
}

void traffic_view::append_waiting_lines()
{
    // Pausing calls this directly as well, so a timer may still be running.
    append_timer_.stop();
    if (waiting_lines_.isEmpty())
        return;
    Text_traffic->appendPlainText(waiting_lines_.join(QLatin1Char('\n')));
    waiting_lines_.clear();
}

QString traffic_view::all_lines() const
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(log_.size()));
    // Made from the log and not from the text, so a copy taken during a pause includes events the
    // list does not show yet.
    for (std::size_t i = 0; i < log_.size(); ++i)
        lines << describe_traffic(log_.at(i), catalogue_);
    return lines.join(QLatin1Char('\n'));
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
    // The queued events are already in the log; keeping their lines would show them twice.
    waiting_lines_.clear();
    Text_traffic->setPlainText(all_lines());
    Text_traffic->moveCursor(QTextCursor::End);
    Text_traffic->ensureCursorVisible();
}

void traffic_view::clear()
{
    log_.clear();
    append_timer_.stop();
    // A line left in the queue would reappear after clearing, at the next append.
    waiting_lines_.clear();
    Text_traffic->clear();
}

void traffic_view::copy() const
{
    if (auto* clipboard = QApplication::clipboard())
        clipboard->setText(all_lines());
}
