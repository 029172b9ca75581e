// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/window_translation.h"

#include "widgets/picture_label.h"
#include "i18n/translation_setting.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

namespace {

// Visits the captions of a window in the order of TransForm; what the
// function returns becomes the caption.
using caption_visit = std::function<QString(QObject* control, const QString& caption)>;

// Walks one window in two passes: controls_of hands each control's caption to visit_ as it meets
// it and sets the menu bars aside, then menus goes through the bars set aside. The order of the
// two calls matters, since menus has nothing to go through until controls_of has run.
class caption_visitor {
public:
    explicit caption_visitor(caption_visit visit) : visit_(std::move(visit)) {}

    // Goes depth first through the direct children; the container itself is not visited. A widget
    // skipped here takes all it holds out of the walk with it, so a label inside a dialog or a
    // status bar is not reached either.
    void controls_of(QWidget* container)
    {
        for (QObject* child : container->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // Popups, dialogs and other windows are not controls of this one.
            if (!widget || widget->isWindow())
                continue;
            // The status bar's texts are messages that change as the link
            // does, not captions: they must not end up in the catalogue.
            if (qobject_cast<QStatusBar*>(widget))
                continue;
            // Put off until menus, so that the entries come after the controls wherever the bar
            // stands among its siblings. The widgets inside the bar are not searched for captions.
            if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
                menu_bars_.push_back(bar);
                continue;
            }
            control(widget);
            controls_of(widget);
        }
    }

    void menus()
    {
        for (QMenuBar* bar : menu_bars_)
            entries_of(bar->actions());
    }

private:
    template <typename Control, typename Get, typename Set>
    void caption_of(Control* c, Get get, Set set)
    {
        // The setter runs only when the visit returns another text. This lets caption_template use
        // the same walk without altering the window.
        const QString before = (c->*get)();
        const QString after = visit_(c, before);
        if (after != before)
            (c->*set)(after);
    }

    void control(QWidget* widget)
    {
        // A widget of none of these kinds has no caption here, but controls_of still goes on to
        // its children.
        if (auto* frame = qobject_cast<QGroupBox*>(widget))
            caption_of(frame, &QGroupBox::title, &QGroupBox::setTitle);
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            caption_of(button, &QPushButton::text, &QPushButton::setText);
        else if (auto* option = qobject_cast<QRadioButton*>(widget))
            caption_of(option, &QRadioButton::text, &QRadioButton::setText);
        else if (auto* check = qobject_cast<QCheckBox*>(widget))
            caption_of(check, &QCheckBox::text, &QCheckBox::setText);
        else if (auto* label = qobject_cast<QLabel*>(widget); label && !is_picture(label))
            caption_of(label, &QLabel::text, &QLabel::setText);
    }

    // A label that shows a picture (or will, once shown) is an image, not a
    // caption; setting its text would also drop the picture.
    static bool is_picture(const QLabel* label)
    {
        return label->text().isEmpty()
            && (qobject_cast<const picture_label*>(label) || !label->pixmap().isNull() || !label->picture().isNull()
                || label->movie());
    }

    void entries_of(const QList<QAction*>& actions)
    {
        // Each entry comes before the submenu that hangs from it: a File menu with Open and Close,
        // followed by View, gives File, Open, Close, View.
        for (QAction* action : actions) {
            if (action->isSeparator())
                separator_caption(action);
            else
                caption_of(action, &QAction::text, &QAction::setText);
            if (QMenu* submenu = action->menu())
                entries_of(submenu->actions());
        }
    }

    // A separator keeps its caption beside it: a menu would draw its text.
    void separator_caption(QAction* separator)
    {
        // A separator without the property gives an invalid variant, which reads as an empty
        // caption.
        const QString before = separator->property(separator_caption_property).toString();
        const QString after = visit_(separator, before);
        if (after != before)
            separator->setProperty(separator_caption_property, after);
    }

    caption_visit visit_;
    std::vector<QMenuBar*> menu_bars_;
};

// Makes a new visitor for each walk, so the menu bars gathered for one window do not turn up in
// the next.
void visit_captions(QWidget* window, const caption_visit& visit)
{
    caption_visitor visitor(visit);
    visitor.controls_of(window);
    visitor.menus();
}

// The caption a control had before any translation touched it.
constexpr char source_caption_property[] = "source_caption";
// Kept apart from the source caption, since one widget can have a caption, an accessible name and
// a description at once.
constexpr char source_accessible_name_property[] = "source_accessible_name";
constexpr char source_accessible_description_property[] = "source_accessible_description";

// Calls `visit` with each accessible text of the window's widgets as built,
// and sets what it returns unless that is a null text.
void visit_accessible_texts(QWidget* window, const std::function<QString(const QString&)>& visit)
{
    // Unlike caption_visitor, this search also reaches the dialogs the window owns. It does not
    // return the window itself, hence the prepend.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : std::as_const(widgets)) {
        const auto take = [&](const char* property, QString (QWidget::*get)() const,
                              void (QWidget::*set)(const QString&)) {
            // The first pass finds no property and stores the text as it stands; later passes read
            // the stored one, even after a translation has replaced what the widget shows. An
            // empty text is stored too, so a name given to the widget after that pass is not
            // picked up.
            QVariant source = widget->property(property);
            if (!source.isValid()) {
                source = (widget->*get)();
                widget->setProperty(property, source);
            }
            const QString text = source.toString();
            if (text.isEmpty())
                return;
            // A null text means "leave the widget alone", which is how accessible_text_sources
            // only reads. An empty text that is not null would be set.
            const QString shown = visit(text);
            if (!shown.isNull() && shown != (widget->*get)())
                (widget->*set)(shown);
        };
        take(source_accessible_name_property, &QWidget::accessibleName, &QWidget::setAccessibleName);
        take(source_accessible_description_property, &QWidget::accessibleDescription,
             &QWidget::setAccessibleDescription);
    }
}

} // namespace

void TransForm(QWidget* window, translation_catalogue& catalogue, const trans_environment& environment)
{
    if (!window)
        return;
    // An exception derived from std::exception ends the walk where it stands: captions already
    // handled keep their translation, the rest stay as they were, and the caller gets a report
    // instead of the exception.
    try {
        visit_captions(window, [&](QObject* control, const QString& caption) {
            // Written once per control. A later run meets the translated caption, and storing that
            // would lose the msgid that caption_template needs.
            if (!control->property(source_caption_property).isValid())
                control->setProperty(source_caption_property, caption);
            return GetString(catalogue, environment, caption);
        });
    } catch (const std::exception& error) {
        ReportTransError(environment, QStringLiteral("mdlTransEx2 ! TransForm"), QString::fromLocal8Bit(error.what()));
    }
}

std::vector<trans_entry> caption_template(QWidget* window, const translation_catalogue& catalogue)
{
    std::vector<trans_entry> entries;
    if (!window)
        return entries;
    QSet<QString> listed;
    // Each path returns the caption it was given, so nothing in the window changes.
    visit_captions(window, [&](QObject* control, const QString& caption) {
        if (control->property(runtime_text_property).toBool())
            return caption;
        // Without the property TransForm has not visited the control yet, and its present caption
        // serves as the source.
        const QVariant source = control->property(source_caption_property);
        const QString msgid = trim_blanks(source.isValid() ? source.toString() : caption);
        // Compared after trimming, so captions that differ only in what trim_blanks removes share
        // one entry, placed where the first of them stands.
        if (listed.contains(msgid))
            return caption;
        listed.insert(msgid);
        const auto& table = catalogue.TransTable;
        // The first entry with this msgid wins if the table holds it twice.
        const auto found = std::find_if(table.begin(), table.end(),
                                        [&msgid](const trans_entry& entry) { return entry.msgid == msgid; });
        entries.push_back(trans_entry{msgid, found != table.end() ? found->msgstr : msgid});
        return caption;
    });
    return entries;
}

void translate_accessible_texts(QWidget* window, const text_translation& translate)
{
    // Without a window or a translation nothing happens, not even the storing of the texts as
    // built.
    if (window && translate)
        visit_accessible_texts(window, translate);
}

QStringList accessible_text_sources(QWidget* window)
{
    QStringList sources;
    if (window) {
        // The null text returned leaves the widgets' texts unchanged, but the visit still stores
        // them as the source if no pass did so before.
        visit_accessible_texts(window, [&sources](const QString& text) {
            sources << text;
            return QString();
        });
    }
    sources.removeDuplicates();
    return sources;
}
