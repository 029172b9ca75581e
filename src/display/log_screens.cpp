// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/log_screens.h"

#include "widgets/picture_label.h"
#include "widgets/program_pictures.h"
#include "base/twips.h"
#include "meters/settings_defaults.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>

// Provides the pane that shows log lines and the settings screen that picks the log folder, the
// interval and whether a file is written. The folder chooser's path_ is the one record of the log
// folder: choices in the tree, the drive box and set_log_folder end in change_path, whose
// path_changed signal refreshes the path box and then tells the program. The tree is only a view
// of that path, so its row changes count as choices only while the model is not moving rows
// itself. The model is built at the first show, and a path set earlier is kept until then.
log_pane_screen::log_pane_screen(QWidget* parent)
    : QGroupBox(QStringLiteral("Log"), parent)
{
    setObjectName(QStringLiteral("Frame_log"));
    Text_log = new QPlainTextEdit(this);
    Text_log->setAccessibleName(QStringLiteral("Log lines"));
    Text_log->setObjectName(QStringLiteral("Text_log"));
    Text_log->setReadOnly(true);
    // The pane follows the log for hours: only the last lines are kept.
    Text_log->setMaximumBlockCount(log_pane_line_limit);
    // One log line stays on one row; long lines are reached with the horizontal scroll bar.
    Text_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_log->setGeometry(twips_rect(120, 240, 8535 - 240, 8165 - 360));
}

// Only the size changes; the corner stays at 120, 240 from the constructor. Taking off 240 leaves
// 120 twips on the left and right, and 360 leaves 240 above and 120 below. Change these margins
// together with the constructor's.
void log_pane_screen::relayout(int frame_height, int frame_width)
{
    Text_log->resize(twips_to_pixels(frame_width - 240), twips_to_pixels(frame_height - 360));
}

QIcon plain_folder_icons::icon(IconType type) const
{
    Q_UNUSED(type);
    // Fetched from the style once, at the first call, and shared by all folders from then on; the
    // application object must exist by that time.
    static const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return folder;
}

QIcon plain_folder_icons::icon(const QFileInfo& info) const
{
    Q_UNUSED(info);
    // Every entry gets the folder icon, whatever it is, which is enough because the model's filter
    // lists directories only.
    return icon(Folder);
}

QString plain_folder_icons::type(const QFileInfo& info) const
{
    return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
}

folder_chooser::folder_chooser(QWidget* parent)
    : QTreeView(parent)
{
    // Just the name column is shown, so column titles would only take up space.
    header()->hide();
}

// The order matters: flag raisers first, then setModel, then flag droppers, and the selection
// handler last, because the selection model it connects to is made by setModel.
void folder_chooser::build_model()
{
    model_ = new QFileSystemModel(this);
    // The model does not take ownership of the provider, which is a member of the chooser.
    model_->setIconProvider(&icons_);
    model_->setOption(QFileSystemModel::DontUseCustomDirectoryIcons);
    // Without the files filter no file is listed; hidden folders are left out as well.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Connected before the view and its selection model connect theirs, so
    // the flag is up before they move the current row away from rows that go.
    const auto changing = [this] { model_changing_ = true; };
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(model_, &QAbstractItemModel::rowsAboutToBeMoved, this, changing);
    connect(model_, &QAbstractItemModel::layoutAboutToBeChanged, this, changing);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    // An empty root path starts the model at the top, above the drives, so a folder on any of them
    // can be reached.
    model_->setRootPath(QString());
    setModel(model_);
    // Connected after setModel, so the view has dealt with the change before the flag drops and
    // row changes count as choices again.
    const auto changed = [this] { model_changing_ = false; };
    connect(model_, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model_, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model_, &QAbstractItemModel::layoutChanged, this, changed);
    connect(model_, &QAbstractItemModel::modelReset, this, changed);
    // Column 0 holds the name; the others, such as size and date, are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        hideColumn(column);
    // A row made current by show_path also arrives here, but its path is the one already held:
    // change_path then emits nothing and show_path finds the row current, which ends the loop.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (index.isValid() && !model_changing_)
            set_path(model_->filePath(index));
    });
    // The folders above the log folder are read in the background: the row
    // can only be scrolled into view once its parents are there.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // The slash keeps the match to whole folder names: "/home" becomes "/home/", which fits
        // "/home/logs" but not "/homework". The root already ends in one and gets no second.
        const QString above = loaded.endsWith(QLatin1Char('/')) ? loaded : loaded + QLatin1Char('/');
        if (path_ == loaded || path_.startsWith(above))
            scrollTo(model_->index(path_));
    });
    // Brings the view to a path that was set before the model existed.
    show_path();
}

void folder_chooser::showEvent(QShowEvent* event)
{
    // Later shows find the model in place, so rows and connections are made once.
    if (!model_)
        build_model();
    QTreeView::showEvent(event);
}

void folder_chooser::show_path()
{
    // Before the first show there is no model, and a folder that is gone has no row to select; in
    // both cases path_ stands and the view is left alone.
    if (!model_ || !QFileInfo(path_).isDir())
        return;
    const QModelIndex index = model_->index(path_);
    if (index.isValid() && currentIndex() != index) {
        setCurrentIndex(index);
        scrollTo(index);
    }
}

// Stores the path before emitting, so that a slot reading path() gets the new value. Setting the
// same path again emits nothing but still brings the view back to its row.
void folder_chooser::change_path(const QString& clean)
{
    if (clean != path_) {
        path_ = clean;
        emit path_changed(path_);
    }
    show_path();
}

bool folder_chooser::set_path(const QString& path)
{
    const QFileInfo info(path);
    // The empty path is refused on its own account, before the directory test.
    if (path.isEmpty() || !info.isDir())
        return false;
    // The stored form is absolute and tidy, so equal folders compare equal as text:
    // "/var/log/../tmp/" becomes "/var/tmp".
    change_path(QDir::cleanPath(info.absoluteFilePath()));
    return true;
}

// An existing folder goes through set_path. One that cannot be found is cleaned and kept as given,
// without being made absolute; an empty path changes nothing.
void folder_chooser::keep_path(const QString& path)
{
    if (!set_path(path) && !path.isEmpty())
        change_path(QDir::cleanPath(path));
}

bool folder_chooser::set_drive(const QString& drive)
{
    // Choosing the drive that the folder is already on must not throw the folder away for the
    // drive's root. With "D:/Logs" chosen, "D:/" changes nothing, while "E:/" moves the path to
    // that root.
    if (drive_chooser::drive_of(path_) == drive)
        return true;
    return set_path(drive);
}

drive_chooser::drive_chooser(QWidget* parent)
    : QComboBox(parent)
{
    for (const QFileInfo& drive : QDir::drives())
        addItem(drive.absoluteFilePath());
}

// Gives the same form as the entries listed by the constructor, so that set_drive can find it: on
// Windows "c:\logs" becomes "C:/".
QString drive_chooser::drive_of(const QString& path)
{
#ifdef Q_OS_WIN
    return path.left(2).toUpper() + QLatin1Char('/');
#else
    Q_UNUSED(path);
    return QStringLiteral("/");
#endif
}

bool drive_chooser::set_drive(const QString& drive)
{
    // MatchFixedString compares whole entries without regard to case. An unlisted drive, or one
    // that is no readable directory at the moment, leaves the selection as it was.
    const int row = findText(drive, Qt::MatchFixedString);
    if (row < 0 || !QFileInfo(drive).isDir())
        return false;
    setCurrentIndex(row);
    return true;
}

log_settings_screen::log_settings_screen(QWidget* parent)
    : QGroupBox(QStringLiteral("Log file settings"), parent)
{
    setObjectName(QStringLiteral("Frame_set_log"));

    Image_set_log_back = new picture_label(program_picture_path(QStringLiteral("log_back")), this);
    Image_set_log_back->setObjectName(QStringLiteral("Image_set_log_back"));
    Image_set_log_back->setScaledContents(true);
    Image_set_log_back->setGeometry(twips_rect(5400, 5040, 2640, 2640));

    Frame1 = new QGroupBox(QStringLiteral("Directory and time interval"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips_rect(240, 360, 7800, 4560));

    Label8 = new QLabel(QStringLiteral("Log directory:"), Frame1);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setGeometry(twips_rect(240, 360, 1455, 285));
    Text_log_dir_path = new QLineEdit(Frame1);
    Text_log_dir_path->setObjectName(QStringLiteral("Text_log_dir_path"));
    Text_log_dir_path->setReadOnly(true);
    Text_log_dir_path->setGeometry(twips_rect(1800, 330, 5760, 345));

    Drive_log_file = new drive_chooser(Frame1);
    Drive_log_file->setObjectName(QStringLiteral("Drive_log_file"));
    Drive_log_file->setGeometry(twips_rect(240, 840, 3600, 345));
    Dir_log_file = new folder_chooser(Frame1);
    Dir_log_file->setObjectName(QStringLiteral("Dir_log_file"));
    Dir_log_file->setGeometry(twips_rect(240, 1320, 3600, 3000));

    Label9 = new QLabel(QStringLiteral("Time interval:"), Frame1);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setGeometry(twips_rect(4200, 900, 1455, 285));
    Text_log_time_interval = new QLineEdit(default_log_interval_text, Frame1);
    Text_log_time_interval->setObjectName(QStringLiteral("Text_log_time_interval"));
    Text_log_time_interval->setGeometry(twips_rect(5760, 870, 735, 345));
    Label8->setBuddy(Text_log_dir_path);
    Label9->setBuddy(Text_log_time_interval);
    Dir_log_file->setAccessibleName(QStringLiteral("Log folder"));

    // The ids follow the array: 0 is seconds and 1 is minutes, the same positions that the
    // header's interval accessors use.
    auto* units = new QButtonGroup(this);
    const char* unit_captions[] = {"Sec", "min"};
    for (std::size_t i = 0; i < Option_sec_min.size(); ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(unit_captions[i]), Frame1);
        option->setObjectName(QStringLiteral("Option_sec_min(%1)").arg(i));
        option->setGeometry(twips_rect(5760, 1320 + static_cast<int>(i) * 360, 1215, 315));
        units->addButton(option, static_cast<int>(i));
        Option_sec_min[i] = option;
    }
    // Set before connect_actions runs, so the starting unit does not count as an edit by the user.
    Option_sec_min[0]->setChecked(true);

    Check_save_log_to_file = new QCheckBox(QStringLiteral("Save log to file"), Frame1);
    Check_save_log_to_file->setObjectName(QStringLiteral("Check_save_log_to_file"));
    Check_save_log_to_file->setGeometry(twips_rect(4200, 2400, 2400, 345));

    // Beside the image, below the frame.
    Label_log_next_file = new QLabel(QStringLiteral("Next line goes to:"), this);
    Label_log_next_file->setObjectName(QStringLiteral("Label_log_next_file"));
    Label_log_next_file->setGeometry(twips_rect(240, 5040, 4920, 285));
    Text_log_next_file = new QLineEdit(this);
    Text_log_next_file->setObjectName(QStringLiteral("Text_log_next_file"));
    Text_log_next_file->setReadOnly(true);
    Text_log_next_file->setGeometry(twips_rect(240, 5340, 4920, 345));
    Label_log_last_line = new QLabel(QStringLiteral("Last line written:"), this);
    Label_log_last_line->setObjectName(QStringLiteral("Label_log_last_line"));
    Label_log_last_line->setGeometry(twips_rect(240, 5820, 4920, 285));
    Text_log_last_line = new QLineEdit(this);
    Text_log_last_line->setObjectName(QStringLiteral("Text_log_last_line"));
    Text_log_last_line->setReadOnly(true);
    Text_log_last_line->setGeometry(twips_rect(240, 6120, 4920, 345));
    Label_log_next_file->setBuddy(Text_log_next_file);
    Label_log_last_line->setBuddy(Text_log_last_line);
    Command_open_log_folder = new QPushButton(QStringLiteral("Open log folder"), this);
    Command_open_log_folder->setObjectName(QStringLiteral("Command_open_log_folder"));
    Command_open_log_folder->setGeometry(twips_rect(240, 6720, 2295, 375));
    Command_open_meter_log = new QPushButton(QStringLiteral("Open the log of this meter"), this);
    Command_open_meter_log->setObjectName(QStringLiteral("Command_open_meter_log"));
    Command_open_meter_log->setGeometry(twips_rect(2640, 6720, 2520, 375));

    // Where the drive chooser could only ever show one drive ("/"), it is left out.
    Drive_log_file->setVisible(Drive_log_file->has_choice());

    // The signal's path argument is dropped; show_log_folder reads the path from the chooser,
    // which has stored it by then.
    connect(Dir_log_file, &folder_chooser::path_changed, this, &log_settings_screen::show_log_folder);
    // A drive that cannot be read leaves the folder where it was.
    connect(Drive_log_file, &QComboBox::currentTextChanged, Dir_log_file,
            [this](const QString& drive) { Dir_log_file->set_drive(drive); });
    connect_actions();
}

void log_settings_screen::connect_actions()
{
    connect(Text_log_time_interval, &QLineEdit::textChanged, this, &log_settings_screen::interval_edited);
    for (auto* option : Option_sec_min) {
        // A switch of unit toggles both buttons, one off and one on; reacting only to the one
        // turned on gives a single interval_edited.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                emit interval_edited();
        });
    }
    // After the path box's own connection: the box shows the folder first.
    connect(Dir_log_file, &folder_chooser::path_changed, this, &log_settings_screen::log_folder_changed);
    connect(Command_open_log_folder, &QPushButton::clicked, this, &log_settings_screen::open_folder_requested);
    connect(Command_open_meter_log, &QPushButton::clicked, this, &log_settings_screen::open_meter_log_requested);
}

void log_settings_screen::set_log_folder(const QString& path)
{
    {
        // Showing the folder's drive is no choice of another folder.
        const QSignalBlocker quiet(Drive_log_file);
        Drive_log_file->set_drive(drive_chooser::drive_of(path));
    }
    // If this changes the path, log_folder_changed is emitted too, so callers setting the folder
    // must expect their own handler to run.
    Dir_log_file->keep_path(path);
    show_log_folder();
}

void log_settings_screen::show_interval_valid(bool valid)
{
    // An empty style sheet removes the yellow and gives the box its normal look back.
    Text_log_time_interval->setStyleSheet(valid ? QString() : QStringLiteral("background-color: #FFFF00;"));
}

void log_settings_screen::show_next_log_file(const QString& path)
{
    Text_log_next_file->setText(path);
}

void log_settings_screen::show_last_line_time(const QString& when)
{
    Text_log_last_line->setText(when);
}
