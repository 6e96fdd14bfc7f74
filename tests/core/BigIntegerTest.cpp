/*
 * Checks signed integers of arbitrary length, the 32-bit word storage beneath them and their
 * shortened display text. Table rows are parsed from decimal text, run through an operation and
 * compared with a freshly parsed expectation, both as text and as stored value. Random operands
 * add cases that tables can't list; they are judged by native 128-bit integers or, for longer
 * values, by identities such as q * b + r == a. Parsing and printing feed nearly all of these
 * checks, so a fault in either shows up in many tests at once, and the text tests are the place to
 * look first.
 */
#include "core/BigInteger.h"
#include "core/BigValueConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Core
{
// Readable values in failure messages.
void PrintTo(const BigInteger& value, std::ostream* os)
{
    *os << value.ToString();
}
} // namespace Core

namespace
{

using Core::BigInteger;
using Core::BigValueConverter;
using Core::DigitsArray;
using Word = DigitsArray::Word;

// Parses with the default radix, which the tables rely on being 10. Going through text lets
// expected values exceed the range of built-in literals.
BigInteger B(const std::string& text)
{
    return BigInteger(text);
}

// The value both prints as the text and equals the parsed text (so its words are in the
// same canonical form as a freshly parsed value).
void ExpectValue(const BigInteger& actual, const std::string& expected, const std::string& what)
{
    // Neither check stops the test, so a mismatch reports both the printed number and the raw
    // words. The text check alone could pass on a value that carries a surplus sign word.
    EXPECT_EQ(actual.ToString(), expected) << what;
    EXPECT_TRUE(actual == B(expected)) << what << ": words " << actual.Digits().GetDataAsString() << "vs "
                                       << B(expected).Digits().GetDataAsString();
}

// Runs the callable, drops its result and returns the argument name held by the error, so a test
// can tell which argument was refused. Other exception types pass through and fail the test. The
// text returned when nothing is thrown matches no argument name, so a missing error shows up as a
// plain mismatch.
template <typename F>
std::string ThrownArgument(F&& f)
{
    try
    {
        f();
    }
    catch (const BigInteger::OutOfRangeError& e)
    {
        return e.Argument();
    }
    return "<nothing thrown>";
}

// Expected values below were computed with Python's arbitrary-precision integers
// (division cut toward zero, remainder with the dividend's sign).
struct ArithmeticCase
{
    const char* a;
    // Also the divisor of the row, so it must not be 0: the loop divides without a check and would
    // end in DivideByZeroError.
    const char* b;
    const char* sum;
    const char* difference;
    const char* product;
    const char* quotient;
    const char* remainder;
};

// A new row must satisfy quotient * b + remainder == a, as in -3 * 2 + -1 == -7. Values around
// 2^32, 2^63 and 2^64 make a carry or borrow add or free a word: 4294967295 + 1 goes from one word
// to two.
const ArithmeticCase ARITHMETIC_CASES[] = {
    {"0", "1", "1", "-1", "0", "0", "0"},
    {"7", "2", "9", "5", "14", "3", "1"},
    {"-7", "2", "-5", "-9", "-14", "-3", "-1"},
    {"7", "-2", "5", "9", "-14", "-3", "1"},
    {"-7", "-2", "-9", "-5", "14", "3", "-1"},
    {"4294967295", "1", "4294967296", "4294967294", "4294967295", "4294967295", "0"},
    {"4294967296", "-1", "4294967295", "4294967297", "-4294967296", "-4294967296", "0"},
    {"-4294967296", "1", "-4294967295", "-4294967297", "-4294967296", "-4294967296", "0"},
    {"18446744073709551615", "18446744073709551615", "36893488147419103230", "0",
     "340282366920938463426481119284349108225", "1", "0"},
    {"-9223372036854775808", "-1", "-9223372036854775809", "-9223372036854775807", "9223372036854775808",
     "9223372036854775808", "0"},
    {"9223372036854775807", "9223372036854775808", "18446744073709551615", "-1",
     "85070591730234615856620279821087277056", "0", "9223372036854775807"},
    {"123456789012345678901234567890", "987654321", "123456789012345678902222222211",
     "123456789012345678900246913569", "121932631124828532112482853211126352690", "124999998873437499901",
     "574845669"},
    {"-123456789012345678901234567890", "98765432109876543210", "-123456788913580246791358024680",
     "-123456789111111111011111111100", "-12193263113702179522496570642237463801111263526900", "-1249999988",
     "-60185185207253086410"},
    // Long division where the first quotient estimate is one too large and the divisor is
    // added back.
    {"170141183420855150474555134919112130560", "39614081257132168796771975169",
     "170141183460469231731687303715884105729", "170141183381241069217422966122340155391",
     "6739986665218384514820083580966101496028224652084109394079006064640", "4294967294",
     "39614081257132168792477007874"},
    // Long division where the estimate is corrected from the top two words.
    {"604462910088780974129152", "140737488420863", "604462910229518462550015", "604462909948043485708289",
     "85070591809460965009824467165093298176", "4294967295", "140733193453567"},
    {"604462909807314587353091", "151115727451828646838273", "755578637259143234191364",
     "453347182355485940514818", "91343852333181432387731359854859851529023651843", "3",
     "151115727451828646838272"},
    {"2596069201709362459734969208012800", "604462909807314587353089", "2596069202313825369542283795365889",
     "2596069201104899549927654620659711", "1569227543726393541264851983077441074405131265401631539200",
     "4294836224", "604462909807310292516864"},
    {"2596148429267413814546714551386112", "604462909807314587418623", "2596148429871876724354029138804735",
     "2596148428662950904739399963967489", "1569275433846670191299221934277567265265966572460652363776",
     "4294967295", "604462909807310292451327"},
    {"1606938044258990275541962092341162602522202993782792835313721", "-1267650600228229401496703205375",
     "1606938044258990275541962092339894951921974764381296132108346",
     "1606938044258990275541962092342430253122431223184289538519096",
     "-2037035976334486086268445688407771223007209403390394288559448433411676588731030714418450375",
     "-1267650600228229401496703205377", "12346"},
    {"-10000000000000000000000000000000000000000", "10000000000000000000000000000000000000000", "0",
     "-20000000000000000000000000000000000000000",
     "-100000000000000000000000000000000000000000000000000000000000000000000000000000000", "-1", "0"},
    {"9999999999999999999999999999999999999999", "-10000000000000000000000000000000000000000", "-1",
     "19999999999999999999999999999999999999999",
     "-99999999999999999999999999999999999999990000000000000000000000000000000000000000", "0",
     "9999999999999999999999999999999999999999"},
    {"515377520732011331036461129765621272702107522001", "22539340290692258087863249",
     "515377520732011331036483669105911964960195385250", "515377520732011331036438590425330580444019658752",
     "11616269317952107543396279934225198167142991012965509792377544288346841249", "22865687907681985382892",
     "2651420799928054707385893"},
};

TEST(BigIntegerArithmetic, MatchesIndependentlyComputedTable)
{
    for (const ArithmeticCase& c : ARITHMETIC_CASES)
    {
        const std::string row = std::string(c.a) + " , " + c.b;
        const BigInteger a = B(c.a);
        const BigInteger b = B(c.b);
        ExpectValue(a + b, c.sum, row + " +");
        // Swapping the operands tries both length orders, the longer number first and the shorter
        // number first, against the same expected sum.
        ExpectValue(b + a, c.sum, row + " + swapped");
        ExpectValue(a - b, c.difference, row + " -");
        ExpectValue(a * b, c.product, row + " *");
        ExpectValue(b * a, c.product, row + " * swapped");
        ExpectValue(a / b, c.quotient, row + " /");
        ExpectValue(a % b, c.remainder, row + " %");
        ExpectValue(BigInteger::Add(a, b), c.sum, row + " Add");
        ExpectValue(BigInteger::Subtract(a, b), c.difference, row + " Subtract");
        ExpectValue(BigInteger::Multiply(a, b), c.product, row + " Multiply");
        ExpectValue(BigInteger::Divide(a, b), c.quotient, row + " Divide");
        ExpectValue(BigInteger::Modulus(a, b), c.remainder, row + " Modulus");
        // Operands are never changed.
        EXPECT_EQ(a.ToString(), c.a);
        EXPECT_EQ(b.ToString(), c.b);
    }
}

// The standard library has no to_string for __int128, so the digits are taken off the low end by %
// 10 and put in front of the text: 123 yields "3", then "23", then "123".
std::string Int128ToString(__int128 value)
{
    // Zero needs its own exit because the digit loop below would not run and would leave the text
    // empty.
    if (value == 0)
    {
        return "0";
    }
    bool negative = value < 0;
    // The conversion to unsigned comes before the negation. Negating the signed value would
    // overflow for -2^127, while the unsigned form gives 2^127 exactly.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : value;
    std::string text;
    while (magnitude != 0)
    {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    return negative ? "-" + text : text;
}

TEST(BigIntegerArithmetic, AgreesWithNativeWideIntegersOnRandomOperands)
{
    // A fixed seed draws the same operands on each run, so a failing row can be reproduced.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 3000; ++i)
    {
        // Random bit lengths so that one- and two-word operands and sign changes all occur.
        int64_t a = static_cast<int64_t>(random() >> (1 + random() % 63));
        int64_t b = static_cast<int64_t>(random() >> (1 + random() % 63));
        // The shift by 1 to 63 bits leaves a value below 2^63, so the casts give no negative
        // number. The sign comes from these coin flips alone, and negating can't overflow because
        // the minimum int64_t is never drawn.
        if (random() % 2 == 0)
        {
            a = -a;
        }
        if (random() % 2 == 0)
        {
            b = -b;
        }
        const std::string row = std::to_string(a) + " , " + std::to_string(b);
        const BigInteger x(a);
        const BigInteger y(b);
        // Widening comes before the arithmetic. Both magnitudes are below 2^63, so the product
        // stays below 2^126 and the native result is exact.
        const __int128 wa = a;
        const __int128 wb = b;
        ExpectValue(x + y, Int128ToString(wa + wb), row + " +");
        ExpectValue(x - y, Int128ToString(wa - wb), row + " -");
        ExpectValue(x * y, Int128ToString(wa * wb), row + " *");
        ExpectValue(x & y, Int128ToString(wa & wb), row + " &");
        ExpectValue(x | y, Int128ToString(wa | wb), row + " |");
        ExpectValue(x ^ y, Int128ToString(wa ^ wb), row + " ^");
        // Zero is a likely draw: a shift by 63 leaves just 0 or 1. Native division by zero is
        // undefined, so such rows skip both division checks.
        if (b != 0)
        {
            ExpectValue(x / y, Int128ToString(wa / wb), row + " /");
            ExpectValue(x % y, Int128ToString(wa % wb), row + " %");
        }
        const int shift = static_cast<int>(random() % 60);
        // The factor is at most 2^59, so the native product stays below 2^122 and fits.
        // Multiplying by a power of two gives the expected left shift for negative operands too.
        ExpectValue(x << shift, Int128ToString(wa * (static_cast<__int128>(1) << shift)), row + " <<");
        ExpectValue(x >> shift, Int128ToString(wa >> shift), row + " >>");
        EXPECT_EQ(x < y, a < b) << row;
        EXPECT_EQ(x == y, a == b) << row;
        // EXPECT checks carry on after a failure, so without this exit one fault could repeat its
        // message over thousands of rows.
        if (HasFailure())
        {
            return;
        }
    }
}

TEST(BigIntegerArithmetic, MultiWordDivisionIdentityHolds)
{
    // q * b + r == a with |r| < |b| and r carrying the dividend's sign, on operands of up to
    // eight words each.
    std::mt19937 random(7);
    // Draws one to eight words, stored lowest first. A quarter of them on average are zero and a
    // quarter all ones; the rest are random.
    auto randomValue = [&random]() {
        std::vector<Word> words(1 + random() % 8);
        for (Word& w : words)
        {
            // Runs of all-ones and zero words stress carries and the quotient estimate.
            switch (random() % 4)
            {
            case 0: w = 0; break;
            case 1: w = DigitsArray::AllBits; break;
            default: w = random(); break;
            }
        }
        // The words are read as an unsigned number, so an all-ones top word still gives a positive
        // value and the negation below is the one source of negatives. Zero words at the top must
        // be trimmed by the constructors.
        BigInteger value{DigitsArray(words)};
        return random() % 2 == 0 ? -value : value;
    };
    for (int i = 0; i < 2000; ++i)
    {
        const BigInteger a = randomValue();
        const BigInteger b = randomValue();
        // A draw made up of zero words is a valid number but no valid divisor. Single-word draws
        // make this fairly common, so the row is skipped.
        if (b.IsZero())
        {
            continue;
        }
        const BigInteger q = a / b;
        const BigInteger r = a % b;
        const std::string row = a.ToString() + " , " + b.ToString();
        // The identity alone doesn't settle the result. For -7 and 2, a quotient of -4 with
        // remainder 1 also gives -7 and keeps |r| < |b|; the sign check two lines down is what
        // rejects it in favour of -3 and -1.
        EXPECT_EQ(q * b + r, a) << row;
        EXPECT_LT(BigInteger::Abs(r), BigInteger::Abs(b)) << row;
        EXPECT_TRUE(r.IsZero() || r.IsNegative() == a.IsNegative()) << row;
        EXPECT_EQ((a + b) - b, a) << row;
        // The product can reach sixteen words, twice the length of a drawn operand, so this
        // divides longer numbers than the plain a / b above, with a remainder of 0.
        EXPECT_EQ((a * b) / b, a) << row;
        if (HasFailure())
        {
            return;
        }
    }
}

TEST(BigIntegerArithmetic, DivisionByZeroFails)
{
    EXPECT_THROW(BigInteger(5) / BigInteger(0), BigInteger::DivideByZeroError);
    EXPECT_THROW(BigInteger(5) % BigInteger(0), BigInteger::DivideByZeroError);
    // The divisor is judged even when the dividend is 0, so 0 / 0 throws as well and is not
    // shortened to 0. A default-constructed value counts as zero here.
    EXPECT_THROW(BigInteger(0) / BigInteger(), BigInteger::DivideByZeroError);
    EXPECT_THROW(BigInteger::Modulus(B("-123456789012345678901234567890"), BigInteger()),
                 BigInteger::DivideByZeroError);
}

TEST(BigIntegerArithmetic, NegateIncrementDecrementAndAbs)
{
    ExpectValue(-BigInteger(0), "0", "-0");
    // Zero has a single form with no sign. A negated zero that still reported negative would break
    // comparisons with a parsed "0".
    EXPECT_FALSE((-BigInteger(0)).IsNegative());
    // 2^63 and -2^63 share the low words 0 and 0x80000000 and differ in the sign word above them.
    // Negation therefore has to change the sign even though those two words come out the same.
    ExpectValue(-B("-9223372036854775808"), "9223372036854775808", "negate min int64");
    ExpectValue(-B("4294967296"), "-4294967296", "negate 2^32");
    ExpectValue(-(-B("-340282366920938463463374607431768211456")), "-340282366920938463463374607431768211456",
                "double negate");
    ExpectValue(BigInteger::Abs(B("-18446744073709551616")), "18446744073709551616", "abs");
    ExpectValue(BigInteger::Abs(B("42")), "42", "abs non-negative");

    // Each row is used in both directions: value is incremented to next, and next is decremented
    // back to value. One row thus covers a carry and the matching borrow.
    struct StepCase
    {
        const char* value;
        const char* next;
    };
    // The steps cross word limits or the sign. 4294967295 + 1 carries into a second word, and -1 +
    // 1 turns all-ones words into zero, where the sign has to vanish too.
    const StepCase steps[] = {
        {"4294967295", "4294967296"},
        {"18446744073709551615", "18446744073709551616"},
        {"-4294967296", "-4294967295"},
        {"-1", "0"},
        {"0", "1"},
        {"-18446744073709551616", "-18446744073709551615"},
    };
    for (const StepCase& s : steps)
    {
        ExpectValue(BigInteger::Increment(B(s.value)), s.next, std::string(s.value) + " ++");
        ExpectValue(BigInteger::Decrement(B(s.next)), s.value, std::string(s.next) + " --");
    }

    // The counter starts at the largest one-word value and goes to 4294967296, back to 4294967295
    // and up to 4294967297, so the same object crosses the word limit three times. The copy taken
    // by the postfix form must not follow it.
    BigInteger counter = B("4294967295");
    BigInteger old = counter++;
    ExpectValue(old, "4294967295", "postfix returns the old value");
    ExpectValue(counter, "4294967296", "postfix increments");
    ExpectValue(--counter, "4294967295", "prefix decrement");
    ExpectValue(++(++counter), "4294967297", "prefix increment twice");
    // Checked through IsZero as well as by text in the table above, because a leftover sign word
    // would make this zero look non-zero.
    EXPECT_TRUE(BigInteger::Increment(B("-1")).IsZero());
}

struct PowCase
{
    const char* base;
    int power;
    const char* result;
};

TEST(BigIntegerArithmetic, PowMatchesTableAndRejectsNegativePowers)
{
    // 0 to the power 0 is defined as 1. An odd power keeps the base's minus sign and an even one
    // drops it. 4294967297 is 2^32 + 1, so its cube 2^96 + 3 * 2^64 + 3 * 2^32 + 1 sets each of
    // four words.
    const PowCase cases[] = {
        {"2", 0, "1"},
        {"0", 0, "1"},
        {"0", 5, "0"},
        {"-3", 3, "-27"},
        {"-3", 4, "81"},
        {"2", 100, "1267650600228229401496703205376"},
        {"10", 21, "1000000000000000000000"},
        {"-2", 63, "-9223372036854775808"},
        {"7", 45, "107006904423598033356356300384937784807"},
        {"4294967297", 3, "79228162569604569827557507073"},
    };
    for (const PowCase& c : cases)
    {
        const std::string row = std::string(c.base) + " ^ " + std::to_string(c.power);
        ExpectValue(BigInteger::Pow(B(c.base), c.power), c.result, row);
        ExpectValue(B(c.base).Pow(c.power), c.result, row + " member");
    }

    // ThrownArgument isn't enough here because the message is checked along with the argument
    // name. Without the ADD_FAILURE after the call, a power that was accepted would let the test
    // pass unnoticed.
    try
    {
        BigInteger::Pow(BigInteger(2), -1);
        ADD_FAILURE() << "negative power accepted";
    }
    catch (const BigInteger::OutOfRangeError& e)
    {
        EXPECT_EQ(e.Argument(), "power");
        EXPECT_NE(std::string(e.what()).find("Currently negative exponents are not supported"), std::string::npos);
    }
}

struct BitCase
{
    const char* a;
    const char* b;
    const char* andResult;
    const char* orResult;
    const char* xorResult;
    const char* complement;
    // Applied to a in both directions and must not be negative. A right shift rounds down, not
    // toward zero: -7 >> 1 is -4, while -7 / 2 gives -3.
    int shift;
    const char* leftShifted;
    const char* rightShifted;
};

TEST(BigIntegerBits, TwosComplementOperationsMatchTable)
{
    // Computed with Python, whose integers behave as infinitely sign-extended two's complement.
    const BitCase cases[] = {
        {"0", "0", "0", "0", "0", "-1", 0, "0", "0"},
        {"12", "10", "8", "14", "6", "-13", 1, "24", "6"},
        {"-1", "255", "255", "-1", "-256", "0", 4, "-16", "-1"},
        {"-256", "65535", "65280", "-1", "-65281", "255", 8, "-65536", "-1"},
        {"-4294967296", "4294967295", "0", "-1", "-1", "4294967295", 32, "-18446744073709551616", "-1"},
        {"9223372036854775808", "-9223372036854775808", "9223372036854775808", "-9223372036854775808",
         "-18446744073709551616", "-9223372036854775809", 63, "85070591730234615865843651857942052864", "1"},
        {"-12345678901234567890123", "98765432109876543210", "1729664867975313952", "-12248643133992666660865",
         "-12250372798860641974817", "12345678901234567890122", 70, "-14575205062865268097589162082078559045681152",
         "-11"},
        {"90144042682896311822508713865", "-1147797409030816545", "90144042682045752712655545481",
         "-297238299177648161", "-90144042682342991011833193642", "-90144042682896311822508713866", 33,
         "774331430504535515673386165450393518080", "10494147739710322560"},
        {"-7", "3", "1", "-5", "-6", "6", 1, "-14", "-4"},
        {"-1", "-1", "-1", "-1", "0", "0", 100, "-1267650600228229401496703205376", "-1"},
        {"-18446744073709551615", "5", "1", "-18446744073709551611", "-18446744073709551612",
         "18446744073709551614", 65, "-680564733841876926889855726716117319680", "-1"},
    };
    for (const BitCase& c : cases)
    {
        const std::string row = std::string(c.a) + " , " + c.b;
        const BigInteger a = B(c.a);
        const BigInteger b = B(c.b);
        ExpectValue(a & b, c.andResult, row + " &");
        ExpectValue(a | b, c.orResult, row + " |");
        ExpectValue(a ^ b, c.xorResult, row + " ^");
        ExpectValue(b ^ a, c.xorResult, row + " ^ swapped");
        ExpectValue(~a, c.complement, row + " ~");
        ExpectValue(a << c.shift, c.leftShifted, row + " <<");
        ExpectValue(a >> c.shift, c.rightShifted, row + " >>");
        // The left shift grows the value instead of dropping high bits, so shifting back restores
        // it for either sign: -7 becomes -14, then -7 again.
        ExpectValue((a << c.shift) >> c.shift, c.a, row + " << >>");
    }
    // Once the value's own bits are gone, copies of the sign remain. A negative number therefore
    // ends at -1 and never reaches 0.
    ExpectValue(B("-5") >> 1000, "-1", "shift a negative value out");
    ExpectValue(B("5") >> 1000, "0", "shift a positive value out");
    // A negative count is an error for both operators; it doesn't turn into a shift the other way.
    EXPECT_EQ(ThrownArgument([] { return BigInteger(1) << -1; }), "shiftCount");
    EXPECT_EQ(ThrownArgument([] { return BigInteger(1) >> -1; }), "shiftCount");
}

TEST(BigIntegerCompare, OrdersValuesOfEverySignAndWordCount)
{
    // Ascending; neighbours differ in sign, in word count or only in a low word. -1 and
    // 2^64 - 1, and -2^31 and 2^64 - 2^31, have the same used words and differ only in sign.
    const std::vector<BigInteger> ordered = {
        B("-340282366920938463463374607431768211456"),
        B("-18446744073709551617"),
        B("-18446744073709551616"),
        B("-9223372036854775809"),
        B("-4294967297"),
        B("-4294967296"),
        B("-2147483649"),
        B("-2147483648"),
        B("-2"),
        B("-1"),
        B("0"),
        B("1"),
        B("2147483648"),
        B("4294967295"),
        B("4294967296"),
        B("18446744071562067968"),
        B("18446744073709551615"),
        B("18446744073709551616"),
    };
    // The index serves as the expected order, so a new value has to go in at its ascending place.
    // A duplicate would fail, because two different positions are expected to compare as unequal.
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        for (size_t j = 0; j < ordered.size(); ++j)
        {
            const BigInteger& a = ordered[i];
            const BigInteger& b = ordered[j];
            const std::string row = a.ToString() + " vs " + b.ToString();
            // Compare and CompareTo must return exactly -1, 0 or 1. Another negative or positive
            // number would fail even though its sign is right.
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(BigInteger::Compare(a, b), expected) << row;
            EXPECT_EQ(a.CompareTo(b), expected) << row;
            EXPECT_EQ(a < b, i < j) << row;
            EXPECT_EQ(a > b, i > j) << row;
            EXPECT_EQ(a <= b, i <= j) << row;
            EXPECT_EQ(a >= b, i >= j) << row;
            EXPECT_EQ(a == b, i == j) << row;
            EXPECT_EQ(a != b, i != j) << row;
            EXPECT_EQ(a.Equals(b), i == j) << row;
            EXPECT_EQ(BigInteger::Max(a, b), ordered[std::max(i, j)]) << row;
        }
    }
}

TEST(BigIntegerConversion, BuiltInIntegersKeepTheirSign)
{
    ExpectValue(BigInteger(std::numeric_limits<int64_t>::min()), "-9223372036854775808", "int64 min");
    ExpectValue(BigInteger(std::numeric_limits<int64_t>::max()), "9223372036854775807", "int64 max");
    // As 64 bits this is the same pattern as -1, so the unsigned source type has to decide the
    // sign and keep the value positive.
    ExpectValue(BigInteger(std::numeric_limits<uint64_t>::max()), "18446744073709551615", "uint64 max");
    ExpectValue(BigInteger(std::numeric_limits<uint32_t>::max()), "4294967295", "uint32 max");
    ExpectValue(BigInteger(std::numeric_limits<int32_t>::min()), "-2147483648", "int32 min");
    // A narrow negative must be widened with its sign. Filling with zeros instead would turn -5
    // into 65531.
    ExpectValue(BigInteger(static_cast<int16_t>(-5)), "-5", "int16");
    ExpectValue(BigInteger(), "0", "default");

    // Implicit conversions in mixed expressions.
    BigInteger x = 5;
    ExpectValue(x + 3u, "8", "mixed unsigned");
    ExpectValue(x * -2, "-10", "mixed signed");
    EXPECT_TRUE(x == 5);
    // The built-in number stands on the left, so the comparison has to convert its first operand
    // too, not just its second.
    EXPECT_TRUE(4 < x);
    // 5 + 18446744073709551615 is 18446744073709551620, which no longer fits in 64 bits, so the
    // compound form has to grow the stored words in place.
    x += std::numeric_limits<uint64_t>::max();
    ExpectValue(x, "18446744073709551620", "compound add");
}

TEST(BigIntegerConversion, NarrowingFailsWhenTheValueDoesNotFit)
{
    // For a limit that is accepted, the next value beyond it must throw: 32767 passes and 32768
    // doesn't. The error is std::overflow_error, not the OutOfRangeError used for bad arguments.
    EXPECT_EQ(BigInteger::ToInt16(B("32767")), 32767);
    EXPECT_EQ(BigInteger::ToInt16(B("-32768")), -32768);
    EXPECT_THROW(BigInteger::ToInt16(B("32768")), std::overflow_error);
    EXPECT_THROW(BigInteger::ToInt16(B("-32769")), std::overflow_error);

    EXPECT_EQ(BigInteger::ToUInt16(B("65535")), 65535);
    EXPECT_THROW(BigInteger::ToUInt16(B("65536")), std::overflow_error);
    // -1 has the low 16 bits of 65535. Unsigned targets must refuse it and not return those bits.
    EXPECT_THROW(BigInteger::ToUInt16(B("-1")), std::overflow_error);

    EXPECT_EQ(BigInteger::ToInt32(B("-2147483648")), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(BigInteger::ToInt32(B("2147483647")), std::numeric_limits<int32_t>::max());
    EXPECT_THROW(BigInteger::ToInt32(B("2147483648")), std::overflow_error);

    EXPECT_EQ(BigInteger::ToUInt32(B("4294967295")), std::numeric_limits<uint32_t>::max());
    EXPECT_THROW(BigInteger::ToUInt32(B("4294967296")), std::overflow_error);
    EXPECT_THROW(BigInteger::ToUInt32(B("-1")), std::overflow_error);

    EXPECT_EQ(BigInteger::ToInt64(B("-9223372036854775808")), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(BigInteger::ToInt64(B("9223372036854775807")), std::numeric_limits<int64_t>::max());
    EXPECT_THROW(BigInteger::ToInt64(B("9223372036854775808")), std::overflow_error);

    EXPECT_EQ(BigInteger::ToUInt64(B("18446744073709551615")), std::numeric_limits<uint64_t>::max());
    EXPECT_THROW(BigInteger::ToUInt64(B("18446744073709551616")), std::overflow_error);
    EXPECT_THROW(BigInteger::ToUInt64(B("-1")), std::overflow_error);
    EXPECT_EQ(BigInteger::ToUInt64(BigInteger()), 0u);
}

TEST(BigIntegerConversion, BytesAreAnUnsignedBigEndianNumber)
{
    const std::vector<uint8_t> empty;
    const std::vector<uint8_t> five = {0x01, 0x02, 0x03, 0x04, 0x05};
    const std::vector<uint8_t> allOnes = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> topBit = {0x80, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> framed = {0xAA, 0x01, 0x00, 0xBB};

    ExpectValue(BigInteger(std::span<const uint8_t>(empty)), "0", "empty");
    ExpectValue(BigInteger(std::span<const uint8_t>(five)), "4328719365", "five bytes");
    ExpectValue(BigInteger(std::span<const uint8_t>(allOnes)), "4294967295", "all ones");
    EXPECT_FALSE(BigInteger(std::span<const uint8_t>(allOnes)).IsNegative());
    ExpectValue(BigInteger(std::span<const uint8_t>(topBit)), "9223372036854775808", "top bit");
    // The three-argument form takes the offset first and then the length, so this reads the two
    // middle bytes, 1 * 256 + 0, and leaves out the outer ones.
    ExpectValue(BigInteger(framed, 1, 2), "256", "offset and length");
    // With two arguments the number is a length counted from the start, not an offset. That is
    // also why the two-argument call with 5 below blames "length".
    ExpectValue(BigInteger(five, 2), "258", "length only");
    // An offset equal to the size is accepted as long as the length is 0. One step further, offset
    // 5 on four bytes, fails and names "offset".
    ExpectValue(BigInteger(framed, 4, 0), "0", "empty range at the end");

    EXPECT_EQ(ThrownArgument([&] { return BigInteger(framed, 5, 0); }), "offset");
    EXPECT_EQ(ThrownArgument([&] { return BigInteger(framed, 2, 3); }), "length");
    EXPECT_EQ(ThrownArgument([&] { return BigInteger(framed, 5); }), "length");
    // Adding offset and length would wrap here, as 1 plus the largest size_t is 0, and a check on
    // that sum would let the range through. Comparing the length with the 3 bytes left after the
    // offset catches it.
    EXPECT_EQ(ThrownArgument([&] { return BigInteger(framed, 1, std::numeric_limits<size_t>::max()); }), "length");
}

// A row either gives the parsed value in decimal, whatever radix the text uses, or holds no value
// and expects a refusal.
struct ParseCase
{
    const char* text;
    int radix;
    std::optional<const char*> value; // none: fails naming "digits"
};

TEST(BigIntegerText, ParsesDigitsAndRejectsEverythingElse)
{
    // Outer whitespace is dropped, but none may follow the minus sign or split the digits, and a
    // plus sign is refused. Letters count in either case. A digit must be below the radix, so
    // radix 1 takes just zeros, and a radix of 0 or less takes nothing; the error then names
    // "digits", not the radix.
    const ParseCase cases[] = {
        {"0", 10, "0"},
        {"-0", 10, "0"},
        {"-00", 10, "0"},
        {" 1f ", 16, "31"},
        {"1F", 16, "31"},
        {"\t42\n", 10, "42"},
        {"000000000000000000000123", 10, "123"},
        {"-18446744073709551616", 10, "-18446744073709551616"},
        {"zzzzzzzzzzzzzzzz", 36, "7958661109946400884391935"},
        {"-ffffffffffffffffffffffffffffffff", 16, "-340282366920938463463374607431768211455"},
        {"777777777777777777777777", 8, "4722366482869645213695"},
        {"101", 2, "5"},
        {"00", 1, "0"},
        {"1G", 16, std::nullopt},
        {"", 10, std::nullopt},
        {"-", 10, std::nullopt},
        {"   ", 10, std::nullopt},
        {" - ", 10, std::nullopt},
        {"+5", 10, std::nullopt},
        {"--5", 10, std::nullopt},
        {"- 5", 10, std::nullopt},
        {"1-2", 10, std::nullopt},
        {"12 34", 10, std::nullopt},
        {"1.5", 10, std::nullopt},
        {"a", 10, std::nullopt},
        {"2", 2, std::nullopt},
        {"1", 1, std::nullopt},
        {"5", 0, std::nullopt},
        {"5", -10, std::nullopt},
        {"\xC3\xA9", 36, std::nullopt},
    };
    for (const ParseCase& c : cases)
    {
        const std::string row = "\"" + std::string(c.text) + "\" radix " + std::to_string(c.radix);
        if (c.value)
        {
            ExpectValue(BigInteger(c.text, c.radix), *c.value, row);
        }
        else
        {
            // Captures the row by reference, which works because ThrownArgument runs the callable
            // before it returns.
            EXPECT_EQ(ThrownArgument([&] { return BigInteger(c.text, c.radix); }), "digits") << row;
        }
    }
}

TEST(BigIntegerText, WritesEveryRadixAndRoundTrips)
{
    struct Case
    {
        const char* value;
        int radix;
        const char* text;
    };
    // Letters are written in lower case and the minus sign stands before the digits, with no
    // prefix for the radix. "zz" in radix 36 is 35 * 36 + 35 = 1295.
    const Case cases[] = {
        {"0", 2, "0"},
        {"255", 16, "ff"},
        {"255", 2, "11111111"},
        {"-255", 16, "-ff"},
        {"18446744073709551616", 36, "3w5e11264sgsg"},
        {"-999999999999999999999999999999", 7, "-243230604464041356413054436032064450"},
        {"4294967295", 3, "102002022201221111210"},
        {"100000000000000000000000000000000000000000000000007", 10,
         "100000000000000000000000000000000000000000000000007"},
        {"1295", 36, "zz"},
    };
    for (const Case& c : cases)
    {
        const std::string row = std::string(c.value) + " radix " + std::to_string(c.radix);
        EXPECT_EQ(B(c.value).ToString(c.radix), c.text) << row;
        // Reading the text back with the same radix must give the original number, which ties the
        // writer to the parser for each row.
        ExpectValue(BigInteger(c.text, c.radix), c.value, row + " parsed back");
    }
    // Writing accepts radix 2 to 36. Parsing reports a bad radix through "digits", whereas here
    // the error names "radix".
    EXPECT_EQ(ThrownArgument([] { return BigInteger(5).ToString(1); }), "radix");
    EXPECT_EQ(ThrownArgument([] { return BigInteger(5).ToString(37); }), "radix");
    // The radix is checked before zero gets any special treatment; otherwise this call could
    // return "0" for a radix that can't be used.
    EXPECT_EQ(ThrownArgument([] { return BigInteger().ToString(0); }), "radix");
}

TEST(BigIntegerText, HexStringShowsTheTwosComplementWords)
{
    struct Case
    {
        const char* value;
        const char* hex;
    };
    // Digits are upper case. Words below the top one are padded to eight digits, while a
    // non-negative number gets no leading zeros: 4294967296 is "1" plus eight zeros. A negative
    // shows one all-ones sign word in front, which keeps -2147483648 apart from 2147483648, shown
    // as "80000000".
    const Case cases[] = {
        {"0", "0"},
        {"255", "FF"},
        {"2147483648", "80000000"},
        {"4294967296", "100000000"},
        {"81985529216486895", "123456789ABCDEF"},
        {"-1", "FFFFFFFFFFFFFFFF"},
        {"-255", "FFFFFFFFFFFFFF01"},
        {"-2147483648", "FFFFFFFF80000000"},
        {"-4294967296", "FFFFFFFF00000000"},
        {"-9223372036854775808", "FFFFFFFF8000000000000000"},
        {"-18446744073709551616", "FFFFFFFF0000000000000000"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(B(c.value).ToHexString(), c.hex) << c.value;
    }
}

TEST(DigitsArray, ResetDataUsedKeepsOneSignWordAboveNegatives)
{
    struct Case
    {
        std::vector<Word> storage;
        size_t used;
        // The words in decimal, lowest first, with a space after each one including the last.
        const char* words;
    };
    // The top bit of the last stored word gives the sign. {0x80000000, 0, 0} is therefore positive
    // and needs one word, while three all-ones words are -1 and shrink to two: one data word and
    // one sign word.
    const Case cases[] = {
        {{0, 0, 0}, 1, "0 "},
        {{5, 0, 0}, 1, "5 "},
        {{5, 7, 0}, 2, "5 7 "},
        {{0x80000000u, 0, 0}, 1, "2147483648 "},
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2, "4294967295 4294967295 "},
        {{0xFFFFFF01u, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2, "4294967041 4294967295 "},
        {{0, 0x80000000u, 0xFFFFFFFFu}, 3, "0 2147483648 4294967295 "},
        // The top storage word carries data, so the sign word is added above it.
        {{5, 0x80000000u}, 3, "5 2147483648 4294967295 "},
    };
    for (const Case& c : cases)
    {
        // The constructor argument is the highest valid index, so size - 1 makes room for exactly
        // the words of the row.
        DigitsArray digits(c.storage.size() - 1);
        for (size_t i = 0; i < c.storage.size(); ++i)
        {
            digits.Set(i, c.storage[i]);
        }
        // Set changes a word without settling how many are in use, so this call has to come after
        // the last Set and before DataUsed or the text is read.
        digits.ResetDataUsed();
        EXPECT_EQ(digits.DataUsed(), c.used) << c.words;
        EXPECT_EQ(digits.GetDataAsString(), c.words);
        EXPECT_GE(digits.Count(), digits.DataUsed());
        const Word sign = digits.IsNegative() ? DigitsArray::AllBits : 0;
        // Reading at or beyond the used words gives the sign word, even far past the storage.
        // Numbers of different lengths can thus be combined word by word without padding the
        // shorter one.
        EXPECT_EQ(digits[digits.DataUsed()], sign) << c.words;
        EXPECT_EQ(digits[1000], sign) << c.words;
    }

    // Words handed over are read as an unsigned value.
    const std::vector<Word> top = {0xFFFFFFFFu};
    // The same single word placed by Set would mean -1, since its top bit is set. This constructor
    // keeps it positive at 4294967295.
    DigitsArray unsignedWords{std::span<const Word>(top)};
    EXPECT_FALSE(unsignedWords.IsNegative());
    ExpectValue(BigInteger(unsignedWords), "4294967295", "words constructor");

    // ResetDataUsed is not called on this array. The BigInteger built from it must still equal a
    // parsed -2, although the array holds one sign word more than needed.
    DigitsArray manual(2);
    manual.Set(0, 0xFFFFFFFEu);
    manual.Set(1, 0xFFFFFFFFu);
    manual.Set(2, 0xFFFFFFFFu);
    ExpectValue(BigInteger(manual), "-2", "hand-built negative");
    // Index 2 is the last one for an array built with 2. Writing beyond it throws, unlike reading,
    // which returns the sign word.
    EXPECT_THROW(manual.Set(3, 0), std::out_of_range);
    EXPECT_TRUE(DigitsArray(0).IsZero());
}

TEST(DigitsArray, RawShiftsMoveBitsAcrossWords)
{
    // The raw shifts change the vector in place and return how many words are in use. Shifting
    // 0x80000001 left by 1 pushes its top bit into the next word and leaves 2 and 1, so two words
    // are used.
    std::vector<Word> words = {0x80000001u, 0, 0};
    EXPECT_EQ(DigitsArray::ShiftLeft(words, 1), 2u);
    EXPECT_EQ(words, (std::vector<Word>{2, 1, 0}));
    EXPECT_EQ(DigitsArray::ShiftLeft(words, 32), 3u);
    EXPECT_EQ(words, (std::vector<Word>{0, 2, 1}));
    // A count above 32 combines a whole-word move with a bit shift. The words {0, 2, 1} stand for
    // 2^64 + 2^33, and shifting right by 33 gives 2^31 + 1, which is 0x80000001.
    EXPECT_EQ(DigitsArray::ShiftRight(words, 33), 1u);
    EXPECT_EQ(words, (std::vector<Word>{0x80000001u, 0, 0}));
    // A count larger than the storage clears it. The result is still 1, because zero counts as one
    // used word.
    EXPECT_EQ(DigitsArray::ShiftRight(words, 200), 1u);
    EXPECT_EQ(words, (std::vector<Word>{0, 0, 0}));

    std::vector<Word> one = {1, 0};
    EXPECT_EQ(DigitsArray::ShiftLeft(one, 63), 2u);
    EXPECT_EQ(one, (std::vector<Word>{0, 0x80000000u}));
    // A set bit pushed off the top is an error, never a silent loss.
    EXPECT_THROW(DigitsArray::ShiftLeft(one, 1), std::overflow_error);
    // The failed shift must leave the vector as it was, so the overflow has to be found before any
    // word is overwritten.
    EXPECT_EQ(one, (std::vector<Word>{0, 0x80000000u}));
    std::vector<Word> zero = {0, 0};
    // With no set bit to lose, even a count far beyond the storage is no overflow.
    EXPECT_EQ(DigitsArray::ShiftLeft(zero, 1000), 1u);

    // Shifting the object itself grows it and keeps the sign.
    DigitsArray negative = BigInteger(-3).Digits();
    // Works on a copy of the words, and unlike the raw shift it has to add storage: -3 << 100
    // needs more than three words.
    negative.ShiftLeftWithoutOverflow(100);
    ExpectValue(BigInteger(negative), "-3802951800684688204490109616128", "-3 << 100");
}

TEST(DigitsArray, CopiesAreBoundsChecked)
{
    DigitsArray digits(3);
    const std::vector<Word> source = {9, 8, 7, 6};
    // The arguments are source, source offset, own offset and count, so 8, 7 and 6 land in words 0
    // to 2. CopyTo then writes them from index 2 of the target and leaves its first two entries at
    // 0.
    digits.CopyFrom(source, 1, 0, 3);
    std::vector<Word> target(5, 0);
    digits.CopyTo(target, 2, 3);
    EXPECT_EQ(target, (std::vector<Word>{0, 0, 8, 7, 6}));
    // Each of the four calls breaks one limit by running past it. In order: the source's four
    // entries, this array's four words, the target's five entries and again this array's four
    // words, this time while reading.
    EXPECT_THROW(digits.CopyFrom(source, 2, 0, 3), std::out_of_range);
    EXPECT_THROW(digits.CopyFrom(source, 0, 2, 3), std::out_of_range);
    EXPECT_THROW(digits.CopyTo(target, 3, 3), std::out_of_range);
    EXPECT_THROW(digits.CopyTo(target, 0, 5), std::out_of_range);
}

TEST(BigValueConverter, ShortTextCutsToThreeDigitsWithSuffix)
{
    struct Case
    {
        BigInteger amount;
        // Digits are cut, not rounded, so 1999 gives 1.99K. From 1000 on, three digits remain and
        // the point moves with the length: 1.23K, 12.3K, 123K. The minus sign isn't counted among
        // them.
        const char* text;
    };
    // Each suffix covers three powers of ten. Letter pairs start at 10^21 and count like digits in
    // base 26: 10^96 is (96 - 21) / 3 = 25 steps on, giving AZ, and 10^99 gives BA. The 676 pairs
    // end with ZZ at 10^2046, so AAA starts at 10^2049; 26^3 = 17576 triples later, AAAA starts at
    // 10^54777.
    const Case cases[] = {
        {B("0"), "0"},
        {B("999"), "999"},
        {B("-999"), "-999"},
        {B("-5"), "-5"},
        {B("1000"), "1.00K"},
        {B("1234"), "1.23K"},
        {B("1999"), "1.99K"},
        {B("12345"), "12.3K"},
        {B("123456"), "123K"},
        {B("1234567"), "1.23M"},
        {B("999999999"), "999M"},
        {B("1000000000"), "1.00B"},
        {B("1000000000000"), "1.00T"},
        {B("1000000000000000"), "1.00q"},
        {BigInteger::Pow(10, 18), "1.00Q"},
        {BigInteger::Pow(10, 21), "1.00AA"},
        {B("1234567890123456789012"), "1.23AA"},
        {B("-1234"), "-1.23K"},
        {B("-123456"), "-123K"},
        {-BigInteger::Pow(10, 21), "-1.00AA"},
        {BigInteger::Pow(10, 96), "1.00AZ"},
        {BigInteger::Pow(10, 99), "1.00BA"},
        {BigInteger::Pow(10, 2046), "1.00ZZ"},
        {BigInteger::Pow(10, 2048), "100ZZ"},
        // Past the two-letter suffixes the three-letter ones follow, then four letters.
        {BigInteger::Pow(10, 2049), "1.00AAA"},
        {BigInteger::Pow(10, 2052), "1.00AAB"},
        {BigInteger::Pow(10, 54774), "1.00ZZZ"},
        {BigInteger::Pow(10, 54777), "1.00AAAA"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(BigValueConverter::GetStringAmount(c.amount), c.text);
    }
}

TEST(BigValueConverter, RoundedAmountKeepsLeadingDigits)
{
    struct Case
    {
        const char* amount;
        int sigFigs;
        const char* rounded;
    };
    // Digits after the kept ones become zeros without rounding up, so 199 to one figure is 100 and
    // -199 is -100. Asking for more figures than there are leaves the number unchanged.
    const Case cases[] = {
        {"123456", 2, "120000"},
        {"-123456", 2, "-120000"},
        {"987654321", 4, "987600000"},
        {"199", 1, "100"},
        {"-199", 1, "-100"},
        {"999", 3, "999"},
        {"999", 5, "999"},
        {"-999", 4, "-999"},
        {"0", 1, "0"},
        {"1000000000000000000000000000999", 1, "1000000000000000000000000000000"},
        {"123456", 0, "0"},
        {"123456", -3, "0"},
        {"-123456", std::numeric_limits<int>::min(), "0"},
    };
    // A count of 0 or less gives 0. The smallest int needs care: subtracting it from a digit count
    // would overflow, so such counts have to be handled before any arithmetic on them.
    for (const Case& c : cases)
    {
        ExpectValue(BigValueConverter::GetRoundedAmount(B(c.amount), c.sigFigs), c.rounded,
                    std::string(c.amount) + " to " + std::to_string(c.sigFigs));
    }
}

} // namespace
