#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

// Cuts a fuzzer's bytes into the choices and texts of one run.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t RemainingBytes() const { return size_ - at_; }

    // A number from low to high, from one byte (low when the bytes are used up).
    int IntInRange(int low, int high) {
        if (at_ >= size_ || high <= low)
            return low;
        return low + data_[at_++] % (high - low + 1);
    }

    // A text up to the next backslash (a doubled one stands for itself) or up to most bytes.
    std::string Text(std::size_t most) {
        std::string text;
        while (at_ < size_ && text.size() < most) {
            const char c = static_cast<char>(data_[at_++]);
            if (c == '\\') {
                if (at_ >= size_ || data_[at_] != '\\')
                    break;
                ++at_;
            }
            text += c;
        }
        return text;
    }

    std::string Rest() {
        std::string text(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
