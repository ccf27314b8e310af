#pragma once

// Little-endian byte images of records, written and read field by field.
// The writer appends to a string; the reader walks a byte span and never
// reads past its end: a field that does not fit whole is reported as missing
// and leaves its destination untouched.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace zw {

class ByteImageWriter {
public:
    explicit ByteImageWriter(std::string& out) : out_(out) {}

    template <typename T>
        requires std::is_integral_v<T>
    void Int(T v, size_t size = sizeof(T))
    {
        auto u = static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(v));
        for (size_t i = 0; i < size; ++i, u >>= 8)
            out_.push_back(static_cast<char>(u & 0xFF));
    }
    void U8(uint8_t v) { Int(v); }
    void U16(uint16_t v) { Int(v); }
    void I32(int32_t v) { Int(v); }
    void U32(uint32_t v) { Int(v); }
    void F32(float v) { Int(std::bit_cast<uint32_t>(v)); }
    void F64(double v) { Int(std::bit_cast<uint64_t>(v)); }
    void Bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    void Zeros(size_t n) { out_.append(n, '\0'); }
    // A text field of `size` bytes: the text, a NUL, then NULs up to the size.
    // A longer text is cut so that the field keeps its terminator.
    void Text(std::string_view text, size_t size)
    {
        const size_t n = std::min(text.size(), size - 1);
        out_.append(text.data(), n);
        out_.append(size - n, '\0');
    }
    size_t Size() const { return out_.size(); }

private:
    std::string& out_;
};

class ByteImageReader {
public:
    ByteImageReader(const char* data, size_t size) : data_(data), size_(size) {}
    explicit ByteImageReader(std::string_view bytes) : data_(bytes.data()), size_(bytes.size()) {}

    bool Has(size_t n) const { return n <= size_ - pos_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    // Moves on by n bytes (or to the end when fewer remain).
    void Skip(size_t n) { pos_ += std::min(n, Remaining()); }

    template <typename T>
        requires std::is_integral_v<T>
    bool Int(T& v, size_t size = sizeof(T))
    {
        if (!Has(size)) {
            pos_ = size_;
            return false;
        }
        uint64_t u = 0;
        for (size_t i = 0; i < size; ++i)
            u |= static_cast<uint64_t>(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
        pos_ += size;
        v = static_cast<T>(static_cast<std::make_unsigned_t<T>>(u));
        return true;
    }
    bool F32(float& v)
    {
        uint32_t u = 0;
        if (!Int(u))
            return false;
        v = std::bit_cast<float>(u);
        return true;
    }
    bool F64(double& v)
    {
        uint64_t u = 0;
        if (!Int(u))
            return false;
        v = std::bit_cast<double>(u);
        return true;
    }
    bool Bytes(void* p, size_t n)
    {
        if (!Has(n)) {
            pos_ = size_;
            return false;
        }
        std::memcpy(p, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A text field of `size` bytes into char[size]; the last byte of the
    // destination is always a NUL, whatever the file holds.
    bool Text(char* dest, size_t size)
    {
        if (!Bytes(dest, size))
            return false;
        dest[size - 1] = '\0';
        return true;
    }

private:
    const char* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace zw
