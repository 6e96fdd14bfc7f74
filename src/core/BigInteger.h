#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Core
{

// Word storage of a BigInteger: unsigned 32-bit words, least significant first, holding a
// two's-complement value. The sign is the top bit of the highest storage word; every word
// at or above DataUsed() reads as the sign word.
class DigitsArray
{
public:
    using Word = uint32_t;

    static constexpr Word AllBits = 0xFFFFFFFFu;
    static constexpr Word HiBitSet = 0x80000000u;
    static constexpr int DataSizeOf = 4;
    static constexpr int DataSizeBits = 32;

    // A zeroed storage of size + 1 words with `used` significant words.
    explicit DigitsArray(size_t size);
    DigitsArray(size_t size, size_t used);
    // The words (least significant first) as an unsigned value, in a storage one word longer.
    explicit DigitsArray(std::span<const Word> words);

    DigitsArray(const DigitsArray& other) = default;
    DigitsArray& operator=(const DigitsArray& other) = default;
    // A moved-from array holds no used word and reads as zero.
    DigitsArray(DigitsArray&& other) noexcept;
    DigitsArray& operator=(DigitsArray&& other) noexcept;

    // Replaces the storage by a zeroed one of size + 1 words.
    void Allocate(size_t size, size_t used = 0);

    // Recounts the significant words: for a non-negative value the words up to the highest
    // non-zero one (at least one); for a negative value the words up to the highest one that
    // is not all ones, plus one all-ones sign word above it (at least two).
    void ResetDataUsed();

    size_t DataUsed() const { return m_dataUsed; }
    size_t Count() const { return m_data.size(); }
    bool IsNegative() const { return !m_data.empty() && (m_data.back() & HiBitSet) != 0; }
    bool IsZero() const { return m_dataUsed == 0 || (m_dataUsed == 1 && m_data[0] == 0); }

    // The word at index, or the sign word for an index at or above DataUsed().
    Word operator[](size_t index) const;
    // Writes a storage word; call ResetDataUsed() afterwards to count it.
    void Set(size_t index, Word value);

    // Shift an unsigned word array in place by any number of bits and return the number of
    // significant words left (at least one for a non-empty array). ShiftLeft throws
    // std::overflow_error rather than drop a set bit off the top.
    static size_t ShiftLeft(std::span<Word> words, size_t count);
    static size_t ShiftRight(std::span<Word> words, size_t count);

    // Shifts the value left by count bits, growing the storage so that no bit is lost.
    void ShiftLeftWithoutOverflow(size_t count);

    // Copies `length` storage words into target starting at target[offset].
    void CopyTo(std::span<Word> target, size_t offset, size_t length) const;
    // Copies source[sourceOffset, sourceOffset + length) into the storage from word `offset`.
    void CopyFrom(std::span<const Word> source, size_t sourceOffset, size_t offset, size_t length);

    // The used words in decimal, each followed by one space (for debugging).
    std::string GetDataAsString() const;

private:
    Word SignWord() const { return IsNegative() ? AllBits : 0; }

    std::vector<Word> m_data;
    size_t m_dataUsed = 0;
};

// Arbitrary-precision signed integer. Every operation returns a new value and leaves its
// arguments unchanged.
class BigInteger
{
public:
    // An argument outside what the operation accepts; Argument() names it.
    class OutOfRangeError : public std::out_of_range
    {
    public:
        OutOfRangeError(std::string argument, const std::string& message);
        const std::string& Argument() const { return m_argument; }

    private:
        std::string m_argument;
    };

    class DivideByZeroError : public std::domain_error
    {
    public:
        DivideByZeroError();
    };

    BigInteger();
    BigInteger(int64_t value);
    BigInteger(uint64_t value);

    // Every built-in integer converts implicitly, signed ones as signed, unsigned as unsigned.
    template <std::signed_integral T>
    BigInteger(T value) : BigInteger(static_cast<int64_t>(value))
    {
    }
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    BigInteger(T value) : BigInteger(static_cast<uint64_t>(value))
    {
    }

    // Bytes as an unsigned big-endian number, the first byte most significant.
    explicit BigInteger(std::span<const uint8_t> array);
    BigInteger(std::span<const uint8_t> array, size_t length);
    BigInteger(std::span<const uint8_t> array, size_t offset, size_t length);

    // Parses an optional "-" and digits 0-9, A-Z (either case) below the radix; white space
    // at both ends is ignored. Throws OutOfRangeError naming "digits" on any other text.
    explicit BigInteger(std::string_view digits, int radix = 10);

    explicit BigInteger(const DigitsArray& digits);

    // Lower-case digits, "-" in front of a negative value. Radix 2 to 36, else OutOfRangeError
    // naming "radix".
    std::string ToString(int radix = 10) const;
    // The used two's-complement words in upper-case hexadecimal, most significant first.
    std::string ToHexString() const;

    // Parse the decimal text into the target type; std::overflow_error when it does not fit.
    static int16_t ToInt16(const BigInteger& value);
    static uint16_t ToUInt16(const BigInteger& value);
    static int32_t ToInt32(const BigInteger& value);
    static uint32_t ToUInt32(const BigInteger& value);
    static int64_t ToInt64(const BigInteger& value);
    static uint64_t ToUInt64(const BigInteger& value);

    static BigInteger Add(const BigInteger& leftSide, const BigInteger& rightSide);
    static BigInteger Subtract(const BigInteger& leftSide, const BigInteger& rightSide);
    static BigInteger Negate(const BigInteger& leftSide);
    static BigInteger Increment(const BigInteger& leftSide);
    static BigInteger Decrement(const BigInteger& leftSide);
    static BigInteger Multiply(const BigInteger& leftSide, const BigInteger& rightSide);
    // Quotient cut toward zero; DivideByZeroError for a zero divisor.
    static BigInteger Divide(const BigInteger& leftSide, const BigInteger& rightSide);
    // Remainder with the sign of the dividend; DivideByZeroError for a zero divisor.
    static BigInteger Modulus(const BigInteger& leftSide, const BigInteger& rightSide);
    // OutOfRangeError naming "power" for a negative power.
    static BigInteger Pow(const BigInteger& b, int power);
    BigInteger Pow(int power) const;
    static BigInteger Abs(const BigInteger& leftSide);
    static BigInteger Max(const BigInteger& leftSide, const BigInteger& rightSide);

    static BigInteger BitwiseAnd(const BigInteger& leftSide, const BigInteger& rightSide);
    static BigInteger BitwiseOr(const BigInteger& leftSide, const BigInteger& rightSide);
    static BigInteger Xor(const BigInteger& leftSide, const BigInteger& rightSide);
    static BigInteger OnesComplement(const BigInteger& leftSide);
    // Shift counts are bits; a negative count throws OutOfRangeError naming "shiftCount".
    // The right shift of a negative value fills with ones (it rounds toward minus infinity).
    static BigInteger LeftShift(const BigInteger& leftSide, int shiftCount);
    static BigInteger RightShift(const BigInteger& leftSide, int shiftCount);

    // 1, 0 or -1.
    static int Compare(const BigInteger& leftSide, const BigInteger& rightSide);
    int CompareTo(const BigInteger& value) const { return Compare(*this, value); }
    bool Equals(const BigInteger& other) const;

    bool IsNegative() const { return m_digits.IsNegative(); }
    bool IsZero() const { return m_digits.IsZero(); }
    const DigitsArray& Digits() const { return m_digits; }

    friend BigInteger operator+(const BigInteger& l, const BigInteger& r) { return Add(l, r); }
    friend BigInteger operator-(const BigInteger& l, const BigInteger& r) { return Subtract(l, r); }
    friend BigInteger operator*(const BigInteger& l, const BigInteger& r) { return Multiply(l, r); }
    friend BigInteger operator/(const BigInteger& l, const BigInteger& r) { return Divide(l, r); }
    friend BigInteger operator%(const BigInteger& l, const BigInteger& r) { return Modulus(l, r); }
    friend BigInteger operator&(const BigInteger& l, const BigInteger& r) { return BitwiseAnd(l, r); }
    friend BigInteger operator|(const BigInteger& l, const BigInteger& r) { return BitwiseOr(l, r); }
    friend BigInteger operator^(const BigInteger& l, const BigInteger& r) { return Xor(l, r); }
    friend BigInteger operator<<(const BigInteger& l, int count) { return LeftShift(l, count); }
    friend BigInteger operator>>(const BigInteger& l, int count) { return RightShift(l, count); }
    BigInteger operator-() const { return Negate(*this); }
    BigInteger operator~() const { return OnesComplement(*this); }

    BigInteger& operator+=(const BigInteger& r) { return *this = Add(*this, r); }
    BigInteger& operator-=(const BigInteger& r) { return *this = Subtract(*this, r); }
    BigInteger& operator*=(const BigInteger& r) { return *this = Multiply(*this, r); }
    BigInteger& operator/=(const BigInteger& r) { return *this = Divide(*this, r); }
    BigInteger& operator%=(const BigInteger& r) { return *this = Modulus(*this, r); }
    BigInteger& operator&=(const BigInteger& r) { return *this = BitwiseAnd(*this, r); }
    BigInteger& operator|=(const BigInteger& r) { return *this = BitwiseOr(*this, r); }
    BigInteger& operator^=(const BigInteger& r) { return *this = Xor(*this, r); }
    BigInteger& operator<<=(int count) { return *this = LeftShift(*this, count); }
    BigInteger& operator>>=(int count) { return *this = RightShift(*this, count); }
    BigInteger& operator++() { return *this = Increment(*this); }
    BigInteger& operator--() { return *this = Decrement(*this); }
    BigInteger operator++(int)
    {
        BigInteger old = *this;
        *this = Increment(*this);
        return old;
    }
    BigInteger operator--(int)
    {
        BigInteger old = *this;
        *this = Decrement(*this);
        return old;
    }

    friend bool operator==(const BigInteger& l, const BigInteger& r);
    friend bool operator!=(const BigInteger& l, const BigInteger& r) { return !(l == r); }
    friend bool operator<(const BigInteger& l, const BigInteger& r);
    friend bool operator>(const BigInteger& l, const BigInteger& r) { return r < l; }
    friend bool operator<=(const BigInteger& l, const BigInteger& r) { return Compare(l, r) <= 0; }
    friend bool operator>=(const BigInteger& l, const BigInteger& r) { return Compare(l, r) >= 0; }

private:
    DigitsArray m_digits;
};

} // namespace Core
