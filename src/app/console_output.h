// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The reader is a window program on Windows: it gets no console of its own.
// Started from one, it writes its text answers (help, version, refusals)
// there; started otherwise (a double click, the Start menu), it shows them
// in a message box. Elsewhere the text goes to stdout and stderr.

// On Windows: attaches to the console of the program that started this one,
// where the standard output and error lead nowhere else. Call it first.
void reach_starting_console();

// Whether text written to stdout or stderr reaches anyone.
bool has_text_output();

// The text on stdout (or stderr for an error), or in a message box titled
// with the program's name where there is no text output.
void show_text_answer(const QString& text, bool error);
