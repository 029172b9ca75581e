// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every fuzz target shares: a reader that takes the input apart without
// copying it, and the check that ends the run on a broken property.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A broken property is a finding like a crash: abort, so that libFuzzer keeps
// the input and the corpus replay fails.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

// Takes the input apart front to back. Exhausted, it yields zeros and empty
// slices. The slices point into the input itself, so a parser that reads past
// the end of the last one reads past the end of the input.
class fuzz_input {
public:
    fuzz_input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t remaining() const { return size_ - next_; }
    bool empty() const { return remaining() == 0; }

    std::uint8_t byte() { return empty() ? 0 : data_[next_++]; }

    quint16 uint16()
    {
        const quint16 low = byte();
        return static_cast<quint16>(low | (byte() << 8));
    }

    // The next n bytes, fewer at the end.
    QByteArray bytes(std::size_t n)
    {
        if (n > remaining())
            n = remaining();
        const QByteArray slice = raw(data_ + next_, n);
        next_ += n;
        return slice;
    }

    QByteArray rest() { return bytes(remaining()); }

    // Bytes as a QByteArray without a copy (and without the terminator a copy
    // would add).
    static QByteArray raw(const std::uint8_t* data, std::size_t size)
    {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
};

// The whole input as text two ways: decoded from UTF-8 (so that the corpus
// files stay readable), and as UTF-16 read in place, so that a read past the
// text's end is a read past the input's end. The input must start at an
// address aligned for QChar, as libFuzzer's and the replay's copies do.
inline QString utf8_text(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(fuzz_input::raw(data, size));
}

inline QString utf16_text_in_place(const std::uint8_t* data, std::size_t size)
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
}

// A copy in a heap block of exactly its size, seen without a terminator: for
// bytes and texts that the code under test would otherwise get in a buffer
// with room to spare behind the end.
class exact_bytes {
public:
    explicit exact_bytes(const QByteArray& bytes)
        : size_(bytes.size()), block_(std::make_unique<char[]>(static_cast<std::size_t>(size_)))
    {
        if (size_ > 0)
            std::memcpy(block_.get(), bytes.constData(), static_cast<std::size_t>(size_));
    }
    QByteArray view() const { return QByteArray::fromRawData(block_.get(), size_); }

private:
    qsizetype size_;
    std::unique_ptr<char[]> block_;
};

class exact_text {
public:
    explicit exact_text(const QString& text)
        : size_(text.size()), block_(std::make_unique<QChar[]>(static_cast<std::size_t>(size_)))
    {
        std::copy(text.cbegin(), text.cend(), block_.get());
    }
    QString view() const { return QString::fromRawData(block_.get(), size_); }

private:
    qsizetype size_;
    std::unique_ptr<QChar[]> block_;
};
