// SPDX-License-Identifier: GPL-3.0-or-later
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

void qt_message_box::show_without_waiting(const QString& text)
{
    if (!open_box_) {
        open_box_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("ZarvikReader"), text, QMessageBox::Ok, parent_);
        open_box_->setAttribute(Qt::WA_DeleteOnClose);
        open_box_->setWindowModality(Qt::NonModal);
    }
    open_box_->setText(text);
    open_box_->show();
    open_box_->raise();
}

bool qt_desktop_opener::open(const QString& document_or_address, const QString& working_folder)
{
    Q_UNUSED(working_folder);
    const QUrl url = document_or_address.contains(QStringLiteral("://"))
        ? QUrl(document_or_address)
        : QUrl::fromLocalFile(document_or_address);
    return QDesktopServices::openUrl(url);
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
