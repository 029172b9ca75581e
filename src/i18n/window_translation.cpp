/*
 * Walks the widgets of a window and replaces each caption it handles with what GetString gives for
 * it. TransForm makes one caption_translator per call and runs two passes: controls_of changes the
 * controls and only collects the menu bars it meets, then menus goes through the entries of those
 * bars. The order reaches beyond the window, because GetString appends unknown captions to the
 * shared catalogue, and a template written from it lists them in the order of the walk. A standard
 * exception ends the walk and is reported; captions set before it stay changed.
 */
#include "i18n/window_translation.h"

#include "base/picture_label.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <exception>
#include <vector>

namespace {

class caption_translator {
public:
    caption_translator(translation_catalogue& catalogue, const trans_environment& environment)
        : catalogue_(catalogue)
        , environment_(environment)
    {
    }

    void controls_of(QWidget* container)
    {
        for (QObject* child : container->children()) {
            // The children of a widget also include layouts, actions and other plain objects,
            // which the cast turns into null.
            auto* widget = qobject_cast<QWidget*>(child);
            // Popups, dialogs and other windows are not controls of this one.
            if (!widget || widget->isWindow())
                continue;
            if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
                menu_bars_.push_back(bar);
                // The bar is not descended into: its entries are actions, which menus reads after
                // all controls are done.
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
    QString translated(const QString& caption) { return GetString(catalogue_, environment_, caption); }

    template <typename Control, typename Get, typename Set>
    void caption_of(Control* c, Get get, Set set)
    {
        // The text now shown is the key. Translating the same window a second time therefore looks
        // up the translated captions, and those that are no msgid are added to the catalogue as
        // new pairs.
        const QString before = (c->*get)();
        const QString after = translated(before);
        // GetString trims, so a caption with outer blanks is set again without them even when it
        // has no translation.
        if (after != before)
            (c->*set)(after);
    }

    void control(QWidget* widget)
    {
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
        // The text is tested first, so a label with words is a caption whatever its class. The
        // picture_label cast catches one whose picture is not there yet.
        return label->text().isEmpty()
            && (qobject_cast<const picture_label*>(label) || !label->pixmap().isNull() || !label->picture().isNull()
                || label->movie());
    }

    void entries_of(const QList<QAction*>& actions)
    {
        for (QAction* action : actions) {
            if (action->isSeparator())
                separator_caption(action);
            else
                caption_of(action, &QAction::text, &QAction::setText);
            // The title of a submenu is the text of the action it hangs on, translated just above;
            // only its entries remain.
            if (QMenu* submenu = action->menu())
                entries_of(submenu->actions());
        }
    }

    // A separator keeps its caption beside it: a menu would draw its text.
    void separator_caption(QAction* separator)
    {
        const QString before = separator->property(separator_caption_property).toString();
        const QString after = translated(before);
        if (after != before)
            separator->setProperty(separator_caption_property, after);
    }

    translation_catalogue& catalogue_;
    const trans_environment& environment_;
    // Filled by controls_of and read by menus, so the passes cannot be swapped. The bars belong to
    // the window.
    std::vector<QMenuBar*> menu_bars_;
};

} // namespace

void TransForm(QWidget* window, translation_catalogue& catalogue, const trans_environment& environment)
{
    if (!window)
        return;
    try {
        caption_translator translator(catalogue, environment);
        translator.controls_of(window);
        translator.menus();
    } catch (const std::exception& error) {
        ReportTransError(environment, QStringLiteral("mdlTransEx2 ! TransForm"), QString::fromLocal8Bit(error.what()));
    }
}
