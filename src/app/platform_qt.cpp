#include "app/platform_qt.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

void qt_message_box::show(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ZarvikReader"), text, QMessageBox::Ok, parent_);
    box.exec();
}

void qt_desktop_opener::open(const QString& document_or_address, const QString& working_folder)
{
    Q_UNUSED(working_folder);
    const QUrl url = document_or_address.contains(QStringLiteral("://"))
        ? QUrl(document_or_address)
        : QUrl::fromLocalFile(document_or_address);
    QDesktopServices::openUrl(url);
}

QString qt_file_dialogs::open_file_name(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QString(), nullptr,
                                        QFileDialog::ReadOnly);
}

QStringList qt_file_dialogs::open_log_names(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, QStringLiteral("CSV (*.csv);;* (*)"), nullptr,
                                         QFileDialog::ReadOnly);
}

QString qt_file_dialogs::save_file_name(QWidget* parent, const QString& caption, const QString& suggested,
                                        const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}
