// SPDX-License-Identifier: GPL-3.0-or-later
// What a later start sends the running reader, read as anything at all may
// arrive on its socket: a message read whole holds only paths the sender
// could have written, within the bounds, and reads the same when sent again;
// every beginning of a message that is not refused asks for more. The same
// bytes read as the running reader's answer: one read whole lists files
// that read the same when answered again.

#include "app/hand_off_message.h"
#include "fuzz/fuzz_support.h"

namespace {

void check(const QByteArray& bytes)
{
    const hand_off_reading reading = read_hand_off_message(bytes);
    if (reading.result != hand_off_reading::state::complete) {
        FUZZ_CHECK(reading.paths.isEmpty());
        return;
    }
    FUZZ_CHECK(bytes.size() <= hand_off_most_bytes);
    FUZZ_CHECK(!reading.paths.isEmpty() && reading.paths.size() <= hand_off_most_files);
    for (const QString& path : reading.paths) {
        const QByteArray utf8 = path.toUtf8();
        FUZZ_CHECK(!utf8.isEmpty() && utf8.size() <= hand_off_most_path_bytes && !utf8.contains('\0'));
        FUZZ_CHECK(QString::fromUtf8(utf8) == path);
    }
    const auto again = hand_off_messages(reading.paths);
    FUZZ_CHECK(again.size() == 1);
    const hand_off_reading reread = read_hand_off_message(again.front());
    FUZZ_CHECK(reread.result == hand_off_reading::state::complete && reread.paths == reading.paths);
    // A message ends with its empty line: no shorter part of it is whole.
    FUZZ_CHECK(read_hand_off_message(bytes.first(bytes.size() - 1)).result != hand_off_reading::state::complete);
}

void check_answer(const QByteArray& bytes, bool ended)
{
    const hand_off_answer_reading reading = read_hand_off_answer(bytes, ended);
    if (reading.result != hand_off_answer_reading::state::complete) {
        FUZZ_CHECK(reading.refused.empty());
        return;
    }
    const hand_off_answer_reading again = read_hand_off_answer(hand_off_answer(reading.refused), false);
    FUZZ_CHECK(again.result == hand_off_answer_reading::state::complete && again.refused == reading.refused);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const exact_bytes input(fuzz_input::raw(data, size));
    check(input.view());
    check_answer(input.view(), false);
    check_answer(input.view(), true);
    return 0;
}
