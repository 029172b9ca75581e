// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/value_cell.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Read-only text: the cell's value, with no caret and no selection.
class value_cell_accessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit value_cell_accessible(QWidget* cell) : QAccessibleWidget(cell, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The text methods are reached through this cast. It selects the second base class before
        // the pointer becomes void*; a plain this would hand over the wrong address.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text which) const override
    {
        // The value is answered here; the name set in the cell's constructor still comes from the
        // base class.
        if (which == QAccessible::Value)
            return value();
        return QAccessibleWidget::text(which);
    }

    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // The end is exclusive while mid() wants a length: 1 to 3 of "230.00" gives "30".
    QString text(int start, int end) const override { return value().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    // The cast holds because the factory below builds this object for value_cell widgets alone.
    // Reading the label on each call leaves no copy to go stale.
    QString value() const { return static_cast<const QLabel*>(widget())->text(); }
};

QAccessibleInterface* value_cell_interface(const QString& class_name, QObject* object)
{
    // A null result tells Qt that this factory does not serve the class, so it can look further.
    if (class_name == QLatin1String(value_cell::staticMetaObject.className()) && object && object->isWidgetType())
        return new value_cell_accessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

value_cell::value_cell(const QString& accessible_name, QWidget* parent)
    : QLabel(QStringLiteral("???"), parent)
{
    // The static's initialiser runs once, when the first cell is built, however many cells follow.
    static const bool factory_installed = [] {
        QAccessible::installFactory(value_cell_interface);
        return true;
    }();
    Q_UNUSED(factory_installed);
    setAccessibleName(accessible_name);
    setAutoFillBackground(true);
}

void value_cell::show_text(const QString& text)
{
    // An unchanged value ends here, with neither a label update nor an accessibility event.
    if (text == QLabel::text())
        return;
    // Taken before setText() overwrites it, since the event reports both the old and the new text.
    const QString before = QLabel::text();
    setText(text);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, before, text);
        QAccessible::updateAccessibility(&changed);
    }
}
