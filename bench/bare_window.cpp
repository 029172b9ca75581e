// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader's start is compared with: a bare Qt Widgets window, a main
// window with a menu and a label, built like the reader.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    window.setCentralWidget(new QLabel(QStringLiteral("A bare window"), &window));
    window.show();
    return app.exec();
}
