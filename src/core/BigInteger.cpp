/*
 * Does signed integer arithmetic of arbitrary size on 32-bit words, held least significant first
 * in two's complement. Addition, subtraction, bit operations and shifts work on those words
 * directly, reading sign words past the used ones; multiplication, division and text output go
 * through unsigned magnitudes, with the sign put back at the end. Computed results pass through
 * ResetDataUsed, which trims them to the canonical used count that equality and ordering depend
 * on. Storage keeps a spare word on top for the sign; reading past the used words is allowed,
 * while writing past the storage throws.
 */
#include "core/BigInteger.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <utility>

namespace Core
{

using Word = DigitsArray::Word;

namespace
{

constexpr uint64_t WORD_BASE = uint64_t{1} << DigitsArray::DataSizeBits;
constexpr char DIGIT_CHARS[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Unsigned magnitudes: least significant word first, no zero words on top, zero is {0}.
using Magnitude = std::vector<Word>;

// Restores the canonical form that comparison and the zero test rely on: {7, 0, 0} becomes {7},
// and an empty vector becomes {0}.
void Trim(Magnitude& m)
{
    while (m.size() > 1 && m.back() == 0)
    {
        m.pop_back();
    }
    if (m.empty())
    {
        m.push_back(0);
    }
}

bool IsZeroMagnitude(const Magnitude& m)
{
    return m.size() == 1 && m[0] == 0;
}

int CompareMagnitudes(const Magnitude& a, const Magnitude& b)
{
    // Without zero words on top the longer magnitude is the larger one, so words are compared only
    // at equal length, from the top down.
    if (a.size() != b.size())
    {
        return a.size() < b.size() ? -1 : 1;
    }
    for (size_t i = a.size(); i-- > 0;)
    {
        if (a[i] != b[i])
        {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

// Two's-complement negation over `count` words of the sign-extended value.
DigitsArray NegateWords(const DigitsArray& digits, size_t count)
{
    // Complements each word and adds 1, carrying upward: 5, read as {5, 0}, becomes {FFFFFFFB,
    // FFFFFFFF}. Reads past the used words of `digits` give its sign, so `count` may exceed them.
    DigitsArray result(count, count);
    bool carry = true;
    // The loop has to cover the spare top word too, because that word must end up holding the sign
    // of the result.
    for (size_t i = 0; i < result.Count(); ++i)
    {
        uint64_t value = static_cast<uint64_t>(static_cast<Word>(~digits[i])) + (carry ? 1 : 0);
        result.Set(i, static_cast<Word>(value));
        carry = (value >> DigitsArray::DataSizeBits) != 0;
    }
    result.ResetDataUsed();
    return result;
}

Magnitude MagnitudeOf(const DigitsArray& digits)
{
    Magnitude m;
    if (digits.IsNegative())
    {
        // Negating over one word more than is used leaves a zero word above the result, so -2^31
        // gives the magnitude {80000000} without its top bit reading as a sign.
        DigitsArray positive = NegateWords(digits, digits.DataUsed() + 1);
        m.resize(positive.DataUsed());
        for (size_t i = 0; i < m.size(); ++i)
        {
            m[i] = positive[i];
        }
    }
    else
    {
        m.resize(digits.DataUsed());
        for (size_t i = 0; i < m.size(); ++i)
        {
            m[i] = digits[i];
        }
    }
    Trim(m);
    return m;
}

DigitsArray DigitsFromMagnitude(const Magnitude& m, bool negative)
{
    // The array is built with a spare zero word above the magnitude, so a set top bit stays data.
    DigitsArray digits{std::span<const Word>(m)};
    digits.ResetDataUsed();
    // Zero has no negative form, so the flag is dropped for it: the text "-0" and the remainder of
    // -4 / 2 both end up as plain 0.
    if (negative && !digits.IsZero())
    {
        return NegateWords(digits, digits.DataUsed() + 1);
    }
    return digits;
}

// m = m * factor + addend, growing as needed.
void MultiplyAdd(Magnitude& m, Word factor, Word addend)
{
    // The largest step, (2^32 - 1) * (2^32 - 1) plus a carry of 2^32 - 1, still fits 64 bits, so
    // no carry is lost.
    uint64_t carry = addend;
    for (Word& word : m)
    {
        uint64_t value = static_cast<uint64_t>(word) * factor + carry;
        word = static_cast<Word>(value);
        carry = value >> DigitsArray::DataSizeBits;
    }
    if (carry != 0)
    {
        m.push_back(static_cast<Word>(carry));
    }
}

// Divides m in place by a one-word divisor, from the most significant word, and returns
// the remainder.
Word DivideBySingleWord(Magnitude& m, Word divisor)
{
    // The divisor must not be 0. The remainder stays below it, so each partial quotient fits one
    // word. {5, 1}, which is 2^32 + 5, divided by 10 gives a top word of 0 with 1 left over, then
    // 4294967301 / 10 = 429496730 and a remainder of 1.
    uint64_t remainder = 0;
    for (size_t i = m.size(); i-- > 0;)
    {
        uint64_t value = (remainder << DigitsArray::DataSizeBits) | m[i];
        m[i] = static_cast<Word>(value / divisor);
        remainder = value % divisor;
    }
    Trim(m);
    return static_cast<Word>(remainder);
}

Magnitude MultiplyMagnitudes(const Magnitude& a, const Magnitude& b)
{
    // Schoolbook multiplication; a product never needs more words than both factors have together.
    Magnitude product(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i)
    {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.size(); ++j)
        {
            // Word product plus stored word plus carry peaks at exactly 2^64 - 1, so the sum
            // cannot overflow.
            uint64_t value = static_cast<uint64_t>(a[i]) * b[j] + product[i + j] + carry;
            product[i + j] = static_cast<Word>(value);
            carry = value >> DigitsArray::DataSizeBits;
        }
        // Earlier rows stopped one word below this one, so it is still zero and can be assigned
        // instead of added to.
        product[i + b.size()] = static_cast<Word>(carry);
    }
    Trim(product);
    return product;
}

// Long division of magnitudes with |dividend| >= |divisor| > 0.
void DivideMagnitudes(const Magnitude& dividend, const Magnitude& divisor, Magnitude& quotient,
                      Magnitude& remainder)
{
    // The general path reads the divisor's second word from the top, so a one-word divisor has to
    // take this route.
    if (divisor.size() == 1)
    {
        quotient = dividend;
        remainder = {DivideBySingleWord(quotient, divisor[0])};
        return;
    }

    // Normalise so that the divisor's top bit is set; the quotient digit estimates taken
    // from the top two window words are then at most two too large.
    const size_t n = divisor.size();
    // Cannot wrap, because the dividend is at least as large as the divisor.
    const size_t m = dividend.size() - n;
    // Worked case 2^64 / 2^32: the divisor {0, 1} gives n = 2, m = 1 and shift = 31, so v = {0,
    // 80000000} and u = {0, 0, 80000000, 0}. Step j = 1 estimates 1, step j = 0 estimates 0, and
    // the quotient is {0, 1}, which is 2^32.
    const size_t shift = static_cast<size_t>(std::countl_zero(divisor.back()));
    Magnitude v = divisor;
    DigitsArray::ShiftLeft(v, shift);
    Magnitude u = dividend;
    // The extra word catches bits shifted out of the top; without it ShiftLeft would throw
    // whenever there are any.
    u.push_back(0);
    DigitsArray::ShiftLeft(u, shift);

    quotient.assign(m + 1, 0);
    // Each pass takes one quotient word from a window of n + 1 words of u. What the pass leaves
    // there becomes the upper part of the next lower window.
    for (size_t j = m + 1; j-- > 0;)
    {
        uint64_t pair = (static_cast<uint64_t>(u[j + n]) << DigitsArray::DataSizeBits) | u[j + n - 1];
        uint64_t estimate = pair / v[n - 1];
        uint64_t estimateRemainder = pair % v[n - 1];
        // Lowers the estimate with the help of the divisor's second word until it is at most one
        // too large. The first test also keeps the product in the second from overflowing.
        while (estimate >= WORD_BASE ||
               estimate * v[n - 2] > ((estimateRemainder << DigitsArray::DataSizeBits) | u[j + n - 2]))
        {
            --estimate;
            estimateRemainder += v[n - 1];
            // From here on the right side of the test would exceed the left side anyway, and
            // shifting the remainder would lose its top bits.
            if (estimateRemainder >= WORD_BASE)
            {
                break;
            }
        }

        // Window minus estimate * divisor.
        int64_t borrow = 0;
        for (size_t i = 0; i < n; ++i)
        {
            uint64_t product = estimate * v[i];
            int64_t value = static_cast<int64_t>(u[i + j]) - borrow - static_cast<int64_t>(product & DigitsArray::AllBits);
            u[i + j] = static_cast<Word>(value);
            // A negative value shifts right to a negative number, so subtracting it adds the
            // deficit to the borrow for the next word.
            borrow = static_cast<int64_t>(product >> DigitsArray::DataSizeBits) - (value >> DigitsArray::DataSizeBits);
        }
        int64_t top = static_cast<int64_t>(u[j + n]) - borrow;
        u[j + n] = static_cast<Word>(top);

        if (top < 0)
        {
            // The estimate was one too large: add the divisor back.
            --estimate;
            uint64_t carry = 0;
            for (size_t i = 0; i < n; ++i)
            {
                uint64_t value = static_cast<uint64_t>(u[i + j]) + v[i] + carry;
                u[i + j] = static_cast<Word>(value);
                carry = value >> DigitsArray::DataSizeBits;
            }
            // The carry out of this word is dropped; it cancels the borrow that made the window
            // negative.
            u[j + n] = static_cast<Word>(u[j + n] + carry);
        }
        quotient[j] = static_cast<Word>(estimate);
    }
    Trim(quotient);

    // The low n words now hold the remainder scaled by 2^shift, so the normalising shift is undone
    // here.
    u.resize(n);
    DigitsArray::ShiftRight(u, shift);
    Trim(u);
    remainder = std::move(u);
}

// Quotient and remainder of a / b cut toward zero; the remainder takes the dividend's sign.
void DivideValues(const BigInteger& a, const BigInteger& b, BigInteger* quotient, BigInteger* remainder)
{
    // Checked before anything is written, so both outputs are untouched when this throws.
    if (b.IsZero())
    {
        throw BigInteger::DivideByZeroError();
    }
    Magnitude dividend = MagnitudeOf(a.Digits());
    Magnitude divisor = MagnitudeOf(b.Digits());
    // Keeps DivideMagnitudes within its precondition. A smaller dividend is its own remainder: 3 /
    // 5 gives 0 and 3.
    if (CompareMagnitudes(dividend, divisor) < 0)
    {
        if (quotient != nullptr)
        {
            *quotient = BigInteger();
        }
        if (remainder != nullptr)
        {
            *remainder = a;
        }
        return;
    }
    Magnitude q;
    Magnitude r;
    // Signs come back only after the unsigned division: -7 / 2 gives the magnitudes 3 and 1,
    // returned as -3 and -1.
    DivideMagnitudes(dividend, divisor, q, r);
    if (quotient != nullptr)
    {
        *quotient = BigInteger(DigitsFromMagnitude(q, a.IsNegative() != b.IsNegative()));
    }
    if (remainder != nullptr)
    {
        *remainder = BigInteger(DigitsFromMagnitude(r, a.IsNegative()));
    }
}

// The largest power of radix that fits a word, and its exponent.
std::pair<Word, int> RadixChunk(int radix)
{
    // Radix 10 gives 10^9 and 9 digits, since 10^10 no longer fits 32 bits; radix 16 gives 16^7
    // and 7. The radix must be at least 2: with 1 the power never grows and the loop never ends.
    uint64_t power = static_cast<uint64_t>(radix);
    int digits = 1;
    while (power * static_cast<uint64_t>(radix) <= DigitsArray::AllBits)
    {
        power *= static_cast<uint64_t>(radix);
        ++digits;
    }
    return {static_cast<Word>(power), digits};
}

// Applies a bitwise operation as if both numbers had endless sign words: for -1 & 255, {FFFFFFFF,
// FFFFFFFF} meets {FF, 0} and leaves {FF, 0}. The top word combines both signs, which gives the
// result its own.
template <typename Op>
BigInteger CombineBits(const DigitsArray& a, const DigitsArray& b, Op op)
{
    size_t size = std::max(a.DataUsed(), b.DataUsed());
    DigitsArray result(size, size);
    for (size_t i = 0; i < result.Count(); ++i)
    {
        result.Set(i, op(a[i], b[i]));
    }
    return BigInteger(result);
}

// Converts through decimal text so that from_chars does the range check. For unsigned types it
// takes no minus sign, so a negative value is reported as not fitting as well.
template <typename T>
T ParseDecimal(const BigInteger& value, const char* typeName)
{
    std::string text = value.ToString();
    T result{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc() || end != text.data() + text.size())
    {
        throw std::overflow_error("value " + text + " does not fit " + typeName);
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------
// DigitsArray

DigitsArray::DigitsArray(size_t size)
{
    Allocate(size);
}

DigitsArray::DigitsArray(size_t size, size_t used)
{
    Allocate(size, used);
}

DigitsArray::DigitsArray(std::span<const Word> words)
{
    Allocate(words.size(), words.size());
    std::copy(words.begin(), words.end(), m_data.begin());
}

DigitsArray::DigitsArray(DigitsArray&& other) noexcept
    : m_data(std::move(other.m_data)), m_dataUsed(std::exchange(other.m_dataUsed, 0))
{
    other.m_data.clear();
}

DigitsArray& DigitsArray::operator=(DigitsArray&& other) noexcept
{
    if (this != &other)
    {
        // A vector that was moved from may hold anything, so the source is cleared to match its
        // used count of 0. The self check above keeps that clear from wiping this array's own
        // words.
        m_data = std::move(other.m_data);
        m_dataUsed = std::exchange(other.m_dataUsed, 0);
        other.m_data.clear();
    }
    return *this;
}

void DigitsArray::Allocate(size_t size, size_t used)
{
    // One word more than asked for is kept for the sign, so a size of 3 leaves indexes 0 to 3
    // writable. The used count is capped at the storage.
    m_data.assign(size + 1, 0);
    m_dataUsed = std::min(used, m_data.size());
}

// Finds the canonical used count from the whole storage, whatever the count was before.
// Non-negative values drop zero words down to a single word; negative ones drop sign words but
// keep one, so -5 held as {FFFFFFFB, FFFFFFFF, FFFFFFFF} uses two.
void DigitsArray::ResetDataUsed()
{
    m_dataUsed = m_data.size();
    if (IsNegative())
    {
        while (m_dataUsed > 1 && m_data[m_dataUsed - 1] == AllBits)
        {
            --m_dataUsed;
        }
        ++m_dataUsed;
        if (m_dataUsed > m_data.size())
        {
            // The top storage word carries data: give the sign a word of its own.
            m_data.push_back(AllBits);
        }
    }
    else
    {
        while (m_dataUsed > 1 && m_data[m_dataUsed - 1] == 0)
        {
            --m_dataUsed;
        }
    }
}

DigitsArray::Word DigitsArray::operator[](size_t index) const
{
    // Reads past the used words give the sign word, which lets operands of different lengths be
    // combined without padding.
    return index < m_dataUsed && index < m_data.size() ? m_data[index] : SignWord();
}

// Does not move the used count, so a word written beyond it still reads as a sign word until
// ResetDataUsed runs.
void DigitsArray::Set(size_t index, Word value)
{
    if (index >= m_data.size())
    {
        throw std::out_of_range("DigitsArray::Set: index " + std::to_string(index) + " beyond storage of " +
                                std::to_string(m_data.size()) + " words");
    }
    m_data[index] = value;
}

// Shifts in place and returns the new used word count; zero words on top of `words` count as free
// room.
size_t DigitsArray::ShiftLeft(std::span<Word> words, size_t count)
{
    size_t used = words.size();
    while (used > 1 && words[used - 1] == 0)
    {
        --used;
    }
    if (used == 0 || count == 0)
    {
        return used;
    }
    const size_t wordShift = count / DataSizeBits;
    const unsigned bitShift = static_cast<unsigned>(count % DataSizeBits);
    // Zero has no highest set bit to compute below, and it stays zero however far it is shifted.
    if (used == 1 && words[0] == 0)
    {
        return 1;
    }
    // Highest set bit must stay inside the array.
    const size_t topBit = (used - 1) * DataSizeBits + static_cast<size_t>(std::bit_width(words[used - 1])) - 1;
    // One word holding 1 has topBit 0, so a shift by 31 passes and a shift by 32 throws. Nothing
    // has been written yet at this point.
    if (count >= words.size() * DataSizeBits - topBit)
    {
        throw std::overflow_error("DigitsArray::ShiftLeft: shift by " + std::to_string(count) +
                                  " bits overflows " + std::to_string(words.size()) + " words");
    }
    const size_t newUsed = (topBit + count) / DataSizeBits + 1;
    // Runs from the top down, because each word is made from words at or below it that must not be
    // overwritten yet.
    for (size_t i = newUsed; i-- > 0;)
    {
        Word value = 0;
        if (i >= wordShift)
        {
            size_t from = i - wordShift;
            value = from < used ? words[from] << bitShift : 0;
            // With a bit shift of 0 the right shift would be by the full 32 bits, which is
            // undefined, so that case is left out.
            if (bitShift != 0 && from >= 1 && from - 1 < used)
            {
                value |= words[from - 1] >> (DataSizeBits - bitShift);
            }
        }
        words[i] = value;
    }
    return newUsed;
}

// Unsigned shift in place with zeros entering at the top. A count beyond the array is accepted and
// leaves every word 0.
size_t DigitsArray::ShiftRight(std::span<Word> words, size_t count)
{
    const size_t size = words.size();
    if (size == 0)
    {
        return 0;
    }
    const size_t wordShift = count / DataSizeBits;
    const unsigned bitShift = static_cast<unsigned>(count % DataSizeBits);
    // Runs upward, since each word draws on itself or on higher words that are not rewritten yet.
    for (size_t i = 0; i < size; ++i)
    {
        Word value = 0;
        // Written as a subtraction so that a huge word shift cannot wrap the sum i + wordShift.
        if (wordShift < size - i)
        {
            size_t from = i + wordShift;
            value = words[from] >> bitShift;
            if (bitShift != 0 && from + 1 < size)
            {
                value |= words[from + 1] << (DataSizeBits - bitShift);
            }
        }
        words[i] = value;
    }
    size_t used = size;
    while (used > 1 && words[used - 1] == 0)
    {
        --used;
    }
    return used;
}

void DigitsArray::ShiftLeftWithoutOverflow(size_t count)
{
    const size_t wordShift = count / DataSizeBits;
    const unsigned bitShift = static_cast<unsigned>(count % DataSizeBits);
    // One word more than the shifted storage keeps the sign above every shifted bit.
    std::vector<Word> shifted(m_data.size() + wordShift + 1);
    // Builds into a second vector because operator[] still needs the old words and used count;
    // reads above them supply the sign.
    for (size_t i = 0; i < shifted.size(); ++i)
    {
        Word value = 0;
        if (i >= wordShift)
        {
            size_t from = i - wordShift;
            value = (*this)[from] << bitShift;
            if (bitShift != 0)
            {
                Word below = from >= 1 ? (*this)[from - 1] : 0;
                value |= below >> (DataSizeBits - bitShift);
            }
        }
        shifted[i] = value;
    }
    m_data = std::move(shifted);
    ResetDataUsed();
}

void DigitsArray::CopyTo(std::span<Word> target, size_t offset, size_t length) const
{
    // The offset is tested before it is subtracted, so the difference cannot wrap. The length is
    // measured against storage, not against the used words.
    if (length > m_data.size() || offset > target.size() || length > target.size() - offset)
    {
        throw std::out_of_range("DigitsArray::CopyTo: " + std::to_string(length) + " words do not fit");
    }
    std::copy_n(m_data.begin(), length, target.begin() + static_cast<std::ptrdiff_t>(offset));
}

void DigitsArray::CopyFrom(std::span<const Word> source, size_t sourceOffset, size_t offset, size_t length)
{
    if (sourceOffset > source.size() || length > source.size() - sourceOffset || offset > m_data.size() ||
        length > m_data.size() - offset)
    {
        throw std::out_of_range("DigitsArray::CopyFrom: " + std::to_string(length) + " words do not fit");
    }
    // Writes storage only; the used count stays as it was.
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(sourceOffset), length,
                m_data.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Least significant word first, in decimal, each followed by a space: 2^32 + 5 gives "5 1 ".
std::string DigitsArray::GetDataAsString() const
{
    std::string text;
    for (size_t i = 0; i < m_dataUsed; ++i)
    {
        text += std::to_string((*this)[i]);
        text += ' ';
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// BigInteger

BigInteger::OutOfRangeError::OutOfRangeError(std::string argument, const std::string& message)
    : std::out_of_range(message + " (argument: " + argument + ")"), m_argument(std::move(argument))
{
}

BigInteger::DivideByZeroError::DivideByZeroError() : std::domain_error("Attempted to divide by zero.")
{
}

BigInteger::BigInteger() : m_digits(1, 1)
{
}

BigInteger::BigInteger(int64_t value) : m_digits(3, 0)
{
    uint64_t bits = static_cast<uint64_t>(value);
    // Both upper words repeat the sign, so -1 fills all four words with ones, while a positive
    // value keeps zeros above its 64 bits.
    Word sign = value < 0 ? DigitsArray::AllBits : 0;
    m_digits.Set(0, static_cast<Word>(bits));
    m_digits.Set(1, static_cast<Word>(bits >> DigitsArray::DataSizeBits));
    m_digits.Set(2, sign);
    m_digits.Set(3, sign);
    m_digits.ResetDataUsed();
}

// The two upper words stay zero, which keeps a value with bit 63 set from reading as negative.
BigInteger::BigInteger(uint64_t value) : m_digits(3, 0)
{
    m_digits.Set(0, static_cast<Word>(value));
    m_digits.Set(1, static_cast<Word>(value >> DigitsArray::DataSizeBits));
    m_digits.ResetDataUsed();
}

BigInteger::BigInteger(std::span<const uint8_t> array) : BigInteger(array, 0, array.size())
{
}

BigInteger::BigInteger(std::span<const uint8_t> array, size_t length) : BigInteger(array, 0, length)
{
}

// Reads the bytes as an unsigned number, most significant first: 01 02 03 04 05 becomes {02030405,
// 01}. An empty range gives zero.
BigInteger::BigInteger(std::span<const uint8_t> array, size_t offset, size_t length) : m_digits(0)
{
    // Tested first so that the subtraction in the length check cannot wrap.
    if (offset > array.size())
    {
        throw OutOfRangeError("offset", "Offset " + std::to_string(offset) + " is beyond the array of " +
                                            std::to_string(array.size()) + " bytes");
    }
    if (length > array.size() - offset)
    {
        throw OutOfRangeError("length", "Offset " + std::to_string(offset) + " plus length " +
                                            std::to_string(length) + " is beyond the array of " +
                                            std::to_string(array.size()) + " bytes");
    }
    std::span<const uint8_t> bytes = array.subspan(offset, length);
    // Groups of four bytes from the end make the words; a leading remainder the top word.
    m_digits.Allocate((length + 3) / 4 + 1);
    size_t word = 0;
    size_t end = bytes.size();
    while (end > 0)
    {
        size_t begin = end >= 4 ? end - 4 : 0;
        Word value = 0;
        for (size_t i = begin; i < end; ++i)
        {
            value = (value << 8) | bytes[i];
        }
        m_digits.Set(word++, value);
        end = begin;
    }
    m_digits.ResetDataUsed();
}

// Accepts blanks around the text and one leading minus, but no plus and no blank after the minus.
// Letters count in either case, so "ff" and "FF" are both 255 in radix 16.
BigInteger::BigInteger(std::string_view digits, int radix) : m_digits(0)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!digits.empty() && isSpace(digits.front()))
    {
        digits.remove_prefix(1);
    }
    while (!digits.empty() && isSpace(digits.back()))
    {
        digits.remove_suffix(1);
    }
    bool negative = false;
    if (!digits.empty() && digits.front() == '-')
    {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.empty())
    {
        throw OutOfRangeError("digits", "The text holds no digits");
    }

    std::vector<Word> values;
    values.reserve(digits.size());
    for (char c : digits)
    {
        int value = -1;
        if (c >= '0' && c <= '9')
        {
            value = c - '0';
        }
        else if (c >= 'A' && c <= 'Z')
        {
            value = c - 'A' + 10;
        }
        else if (c >= 'a' && c <= 'z')
        {
            value = c - 'a' + 10;
        }
        // Also turns away every character when the radix is 0 or less, so no such radix gets past
        // this loop.
        if (value < 0 || value >= radix)
        {
            throw OutOfRangeError("digits", "Character '" + std::string(1, c) + "' is not a digit in radix " +
                                                std::to_string(radix));
        }
        values.push_back(static_cast<Word>(value));
    }

    Magnitude m{0};
    if (radix > 1)
    {
        // Horner's rule over chunks of digits that fit a word.
        const size_t chunkDigits = static_cast<size_t>(RadixChunk(radix).second);
        size_t i = 0;
        // The short chunk comes first so that all later ones are full. "12345678901" in radix 10
        // starts with "12" and then computes 12 * 10^9 + 345678901.
        size_t first = values.size() % chunkDigits;
        while (i < values.size())
        {
            size_t take = i == 0 && first != 0 ? first : chunkDigits;
            Word factor = 1;
            Word chunk = 0;
            for (size_t k = 0; k < take; ++k)
            {
                factor *= static_cast<Word>(radix);
                chunk = chunk * static_cast<Word>(radix) + values[i + k];
            }
            MultiplyAdd(m, factor, chunk);
            i += take;
        }
        Trim(m);
    }
    // In radix 1 the only digit is 0, so the value is zero.
    m_digits = DigitsFromMagnitude(m, negative);
}

BigInteger::BigInteger(const DigitsArray& digits) : m_digits(digits)
{
    m_digits.ResetDataUsed();
}

std::string BigInteger::ToString(int radix) const
{
    if (radix < 2 || radix > 36)
    {
        throw OutOfRangeError("radix", "Radix " + std::to_string(radix) + " is not between 2 and 36");
    }
    // The loop below would produce no digits at all for zero.
    if (IsZero())
    {
        return "0";
    }
    Magnitude m = MagnitudeOf(m_digits);
    auto [chunkPower, chunkDigits] = RadixChunk(radix);
    std::string reversed;
    while (!IsZeroMagnitude(m))
    {
        // Peels off the lowest digits a chunk at a time, nine in radix 10, so the whole number is
        // divided once per chunk instead of once per digit.
        Word chunk = DivideBySingleWord(m, chunkPower);
        bool last = IsZeroMagnitude(m);
        // Inner chunks keep their leading zeros and the top one drops them: 1000000005 splits into
        // 5, written as nine digits, and 1, written as one.
        for (int k = 0; k < chunkDigits && (!last || chunk != 0); ++k)
        {
            reversed += DIGIT_CHARS[chunk % static_cast<Word>(radix)];
            chunk /= static_cast<Word>(radix);
        }
    }
    if (IsNegative())
    {
        reversed += '-';
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

// Prints the two's-complement words, not a sign and a magnitude: 255 gives FF, while -1 gives
// sixteen F digits because its sign word is printed too.
std::string BigInteger::ToHexString() const
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = m_digits.DataUsed(); i-- > 0;)
    {
        Word word = m_digits[i];
        for (int nibble = 7; nibble >= 0; --nibble)
        {
            char c = HEX[(word >> (nibble * 4)) & 0xF];
            // The most significant word drops its leading zeros.
            if (text.empty() && c == '0' && nibble > 0)
            {
                continue;
            }
            text += c;
        }
    }
    return text.empty() ? "0" : text;
}

int16_t BigInteger::ToInt16(const BigInteger& value)
{
    return ParseDecimal<int16_t>(value, "a 16-bit signed integer");
}

uint16_t BigInteger::ToUInt16(const BigInteger& value)
{
    return ParseDecimal<uint16_t>(value, "a 16-bit unsigned integer");
}

int32_t BigInteger::ToInt32(const BigInteger& value)
{
    return ParseDecimal<int32_t>(value, "a 32-bit signed integer");
}

uint32_t BigInteger::ToUInt32(const BigInteger& value)
{
    return ParseDecimal<uint32_t>(value, "a 32-bit unsigned integer");
}

int64_t BigInteger::ToInt64(const BigInteger& value)
{
    return ParseDecimal<int64_t>(value, "a 64-bit signed integer");
}

uint64_t BigInteger::ToUInt64(const BigInteger& value)
{
    return ParseDecimal<uint64_t>(value, "a 64-bit unsigned integer");
}

BigInteger BigInteger::Add(const BigInteger& leftSide, const BigInteger& rightSide)
{
    const DigitsArray& a = leftSide.m_digits;
    const DigitsArray& b = rightSide.m_digits;
    // One extra word holds a carry out of the longer operand: (2^32 - 1) + 1 becomes {0, 1}.
    size_t size = std::max(a.DataUsed(), b.DataUsed()) + 1;
    DigitsArray result(size, size);
    uint64_t carry = 0;
    for (size_t i = 0; i < result.Count(); ++i)
    {
        // Signs need no special case. For -5 + 7, FFFFFFFB + 7 leaves 2 and a carry that turns
        // each FFFFFFFF sign word into 0; the carry out of the last word is dropped.
        uint64_t sum = static_cast<uint64_t>(a[i]) + b[i] + carry;
        result.Set(i, static_cast<Word>(sum));
        carry = sum >> DigitsArray::DataSizeBits;
    }
    return BigInteger(result);
}

BigInteger BigInteger::Subtract(const BigInteger& leftSide, const BigInteger& rightSide)
{
    const DigitsArray& a = leftSide.m_digits;
    const DigitsArray& b = rightSide.m_digits;
    size_t size = std::max(a.DataUsed(), b.DataUsed()) + 1;
    DigitsArray result(size, size);
    uint64_t borrow = 0;
    for (size_t i = 0; i < result.Count(); ++i)
    {
        // Unsigned wrap-around shows a borrow in the upper half: 3 - 5 stores FFFFFFFE and borrows
        // 1, which turns the words above into FFFFFFFF and gives -2.
        uint64_t difference = static_cast<uint64_t>(a[i]) - b[i] - borrow;
        result.Set(i, static_cast<Word>(difference));
        borrow = (difference >> DigitsArray::DataSizeBits) != 0 ? 1 : 0;
    }
    return BigInteger(result);
}

BigInteger BigInteger::Negate(const BigInteger& leftSide)
{
    if (leftSide.IsZero())
    {
        return BigInteger();
    }
    return BigInteger(NegateWords(leftSide.m_digits, leftSide.m_digits.DataUsed() + 1));
}

BigInteger BigInteger::Increment(const BigInteger& leftSide)
{
    return Add(leftSide, BigInteger(int64_t{1}));
}

BigInteger BigInteger::Decrement(const BigInteger& leftSide)
{
    return Subtract(leftSide, BigInteger(int64_t{1}));
}

BigInteger BigInteger::Multiply(const BigInteger& leftSide, const BigInteger& rightSide)
{
    Magnitude product = MultiplyMagnitudes(MagnitudeOf(leftSide.m_digits), MagnitudeOf(rightSide.m_digits));
    return BigInteger(DigitsFromMagnitude(product, leftSide.IsNegative() != rightSide.IsNegative()));
}

BigInteger BigInteger::Divide(const BigInteger& leftSide, const BigInteger& rightSide)
{
    BigInteger quotient;
    DivideValues(leftSide, rightSide, &quotient, nullptr);
    return quotient;
}

BigInteger BigInteger::Modulus(const BigInteger& leftSide, const BigInteger& rightSide)
{
    BigInteger remainder;
    DivideValues(leftSide, rightSide, nullptr, &remainder);
    return remainder;
}

BigInteger BigInteger::Pow(const BigInteger& b, int power)
{
    if (power < 0)
    {
        throw OutOfRangeError("power", "Currently negative exponents are not supported");
    }
    BigInteger result(int64_t{1});
    // Squares the base once per exponent bit and multiplies in the squares whose bit is set: 3^5
    // takes 3, skips 9 and takes 81 for 243. A power of 0 gives 1 for any base, zero included.
    BigInteger square = b;
    unsigned remaining = static_cast<unsigned>(power);
    while (remaining != 0)
    {
        if ((remaining & 1u) != 0)
        {
            result = Multiply(result, square);
        }
        remaining >>= 1;
        // Leaves out the squaring after the last bit, which would be the largest multiplication
        // and go unused.
        if (remaining != 0)
        {
            square = Multiply(square, square);
        }
    }
    return result;
}

BigInteger BigInteger::Pow(int power) const
{
    return Pow(*this, power);
}

BigInteger BigInteger::Abs(const BigInteger& leftSide)
{
    return leftSide.IsNegative() ? Negate(leftSide) : leftSide;
}

BigInteger BigInteger::Max(const BigInteger& leftSide, const BigInteger& rightSide)
{
    return leftSide > rightSide ? leftSide : rightSide;
}

BigInteger BigInteger::BitwiseAnd(const BigInteger& leftSide, const BigInteger& rightSide)
{
    return CombineBits(leftSide.m_digits, rightSide.m_digits, [](Word a, Word b) { return a & b; });
}

BigInteger BigInteger::BitwiseOr(const BigInteger& leftSide, const BigInteger& rightSide)
{
    return CombineBits(leftSide.m_digits, rightSide.m_digits, [](Word a, Word b) { return a | b; });
}

BigInteger BigInteger::Xor(const BigInteger& leftSide, const BigInteger& rightSide)
{
    return CombineBits(leftSide.m_digits, rightSide.m_digits, [](Word a, Word b) { return a ^ b; });
}

// Every bit flips, those of the sign included, so ~5 is -6.
BigInteger BigInteger::OnesComplement(const BigInteger& leftSide)
{
    const DigitsArray& a = leftSide.m_digits;
    DigitsArray result(a.DataUsed(), a.DataUsed());
    for (size_t i = 0; i < result.Count(); ++i)
    {
        result.Set(i, static_cast<Word>(~a[i]));
    }
    return BigInteger(result);
}

BigInteger BigInteger::LeftShift(const BigInteger& leftSide, int shiftCount)
{
    if (shiftCount < 0)
    {
        throw OutOfRangeError("shiftCount", "Shift count " + std::to_string(shiftCount) + " is negative");
    }
    DigitsArray digits = leftSide.m_digits;
    digits.ShiftLeftWithoutOverflow(static_cast<size_t>(shiftCount));
    return BigInteger(digits);
}

BigInteger BigInteger::RightShift(const BigInteger& leftSide, int shiftCount)
{
    if (shiftCount < 0)
    {
        throw OutOfRangeError("shiftCount", "Shift count " + std::to_string(shiftCount) + " is negative");
    }
    // Rounds toward negative infinity, unlike Divide: -5 >> 1 is -3, while -5 / 2 is -2.
    const DigitsArray& a = leftSide.m_digits;
    const size_t wordShift = static_cast<size_t>(shiftCount) / DigitsArray::DataSizeBits;
    const unsigned bitShift = static_cast<unsigned>(shiftCount) % DigitsArray::DataSizeBits;
    // Words read past the used ones are sign words, so vacated top bits fill with the sign.
    DigitsArray result(a.DataUsed(), a.DataUsed());
    for (size_t i = 0; i < result.Count(); ++i)
    {
        size_t from = i + wordShift;
        Word value = a[from] >> bitShift;
        if (bitShift != 0)
        {
            value |= a[from + 1] << (DigitsArray::DataSizeBits - bitShift);
        }
        result.Set(i, value);
    }
    return BigInteger(result);
}

int BigInteger::Compare(const BigInteger& leftSide, const BigInteger& rightSide)
{
    if (leftSide < rightSide)
    {
        return -1;
    }
    if (rightSide < leftSide)
    {
        return 1;
    }
    return 0;
}

bool BigInteger::Equals(const BigInteger& other) const
{
    if (this == &other)
    {
        return true;
    }
    // The sign counts too: -1 and 2^64 - 1 have the same used words.
    if (IsNegative() != other.IsNegative() || m_digits.DataUsed() != other.m_digits.DataUsed())
    {
        return false;
    }
    // Word by word comparison is enough because equal values are trimmed to the same used count,
    // and words past it hold only the sign.
    for (size_t i = 0; i < m_digits.DataUsed(); ++i)
    {
        if (m_digits[i] != other.m_digits[i])
        {
            return false;
        }
    }
    return true;
}

bool operator==(const BigInteger& l, const BigInteger& r)
{
    return l.Equals(r);
}

bool operator<(const BigInteger& l, const BigInteger& r)
{
    const DigitsArray& a = l.m_digits;
    const DigitsArray& b = r.m_digits;
    if (a.IsNegative() != b.IsNegative())
    {
        return a.IsNegative();
    }
    if (a.DataUsed() != b.DataUsed())
    {
        // More words mean a larger magnitude: larger for non-negatives, smaller for negatives.
        return a.IsNegative() ? a.DataUsed() > b.DataUsed() : a.DataUsed() < b.DataUsed();
    }
    // At equal sign and length, unsigned word order is right for negatives too: -5 has the low
    // word FFFFFFFB and ranks below -3 with FFFFFFFD.
    for (size_t i = a.DataUsed(); i-- > 0;)
    {
        if (a[i] != b[i])
        {
            return a[i] < b[i];
        }
    }
    return false;
}

} // namespace Core
