// The calculator's number text, checked against the C library's own "%.10f" with the trailing
// zeros taken off: fixed notation correctly rounded to ten decimals.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "calculator/calculator_engine.h"

namespace {

// The buffer is filled with 'Z' first, so the returned text holds only what the formatter wrote
// before its terminator.
std::string Formatted(double x) {
  char text[kCalcNumberSize];
  std::memset(text, 'Z', sizeof text);
  FormatCalcNumber(x, text);
  return text;
}

// What the number should read as, by another road: printf in the C locale.
std::string Expected(double x) {
  // Values beyond plus or minus 1e18 read as infinities, which are the formatter's bounds; a NaN
  // reads "nan" whatever its sign.
  if (std::isnan(x)) return "nan";
  if (x > 1e18) return "inf";
  if (x < -1e18) return "-inf";
  char text[400];
  std::snprintf(text, sizeof text, "%.10f", x);
  std::string s = text;
  // Trailing zeros go first, then a bare point: "100.0000000000" becomes "100." and then "100",
  // and "-0.0000000000" becomes "-0".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
  const char* name;
  double x;
  const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatCalcNumberTest : public ::testing::TestWithParam<FormatCase> {};

// Each row is checked against both the formatter and the printf road, so the expected text is
// confirmed by a second route.
TEST_P(FormatCalcNumberTest, ReadsAsExpected) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(Formatted(c.x), c.text);
  EXPECT_EQ(Expected(c.x), c.text);
}

// Exact halves round to even: 1/2048 is 0.00048828125, whose tenth decimal 2 stays, while 3/2048
// is 0.00146484375, whose 7 rounds up to 8. Values just past 1e18 already read "inf". Rows are
// named by their name field.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatCalcNumberTest,
    ::testing::Values(
        FormatCase{"OneThird", 1.0 / 3, "0.3333333333"},
        FormatCase{"TwoThirds", 2.0 / 3, "0.6666666667"},
        FormatCase{"PointOnePlusPointTwo", 0.1 + 0.2, "0.3"}, FormatCase{"Hundred", 100, "100"},
        FormatCase{"Zero", 0, "0"}, FormatCase{"NegativeZero", -0.0, "-0"},
        FormatCase{"BelowTheLastDecimal", 1e-11, "0"},
        FormatCase{"NegativeBelowTheLastDecimal", -1e-11, "-0"},
        FormatCase{"SmallestSubnormal", std::numeric_limits<double>::denorm_min(), "0"},
        FormatCase{"NegativeSmallestSubnormal", -std::numeric_limits<double>::denorm_min(), "-0"},
        FormatCase{"LastDecimal", 1e-10, "0.0000000001"},
        FormatCase{"UpperBound", 1e18, "1000000000000000000"},
        FormatCase{"LowerBound", -1e18, "-1000000000000000000"},
        FormatCase{"JustBelowUpperBound", std::nextafter(1e18, 0.0), "999999999999999872"},
        FormatCase{"JustAboveUpperBound", std::nextafter(1e18, kInf), "inf"},
        FormatCase{"JustBelowLowerBound", std::nextafter(-1e18, -kInf), "-inf"},
        FormatCase{"UpperBoundPlusThousand", 1e18 + 1000, "inf"},
        FormatCase{"Largest", DBL_MAX, "inf"}, FormatCase{"MostNegative", -DBL_MAX, "-inf"},
        FormatCase{"Infinity", kInf, "inf"}, FormatCase{"NegativeInfinity", -kInf, "-inf"},
        FormatCase{"NaN", kNaN, "nan"}, FormatCase{"NegativeNaN", -kNaN, "nan"},
        // Exact binary halves of the tenth decimal round to even, as printf does.
        FormatCase{"HalfwayRoundsDown", 1.0 / 2048, "0.0004882812"},
        FormatCase{"HalfwayRoundsUp", 3.0 / 2048, "0.0014648438"},
        FormatCase{"HalfwayToEvenTwo", 5.0 / 2048, "0.0024414062"},
        FormatCase{"HalfwayAfterALargeWhole", 1e9 + 1.0 / 2048, "1000000000.0004882812"},
        FormatCase{"NegativeHalfway", -3.0 / 2048, "-0.0014648438"},
        FormatCase{"RoundsUpToAWhole", 0.99999999996, "1"},
        FormatCase{"RoundsUpToNegativeWhole", -9.99999999999, "-10"},
        FormatCase{"WholeWithoutPoint", 42, "42"}, FormatCase{"TrailingZerosGo", 1.5, "1.5"},
        FormatCase{"TangentOfNinetyDegrees", std::tan((90 * 3.141592653589793) / 180),
                   "16331239353195370"}),
    [](const auto& row) { return std::string(row.param.name); });

// Every value: the text agrees with printf, fits the tape and the entry whole, and nothing is
// written past the terminator's place.
void ExpectLikePrintf(double x) {
  // Eight spare bytes past kCalcNumberSize are filled with 'Z'; they must still hold 'Z' after
  // formatting with exactly that capacity.
  char text[kCalcNumberSize + 8];
  std::memset(text, 'Z', sizeof text);
  FormatCalcNumber(x, text, kCalcNumberSize);
  const std::string expected = Expected(x);
  ASSERT_EQ(std::string(text), expected) << std::hexfloat << x;
  ASSERT_LE(expected.size(), 31u);
  for (std::size_t i = kCalcNumberSize; i < sizeof text; ++i) ASSERT_EQ(text[i], 'Z');
}

// A fixed seed gives the same values on every run: 400 mantissas in [1, 10) for each power of ten
// from 1e-16 to 1e18, each tried with both signs.
TEST(FormatCalcNumberSweep, AgreesWithPrintfAcrossMagnitudes) {
  std::mt19937_64 random(20241216);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  for (int exponent = -16; exponent <= 18; ++exponent) {
    for (int i = 0; i < 400; ++i) {
      const double x = mantissa(random) * std::pow(10.0, exponent);
      ExpectLikePrintf(x);
      ExpectLikePrintf(-x);
    }
  }
}

// The whole part of nearHalf is kept below 100000, and the fraction is an odd number of
// twentieth-billionths, so it lands next to a point where the tenth decimal is on a half.
TEST(FormatCalcNumberSweep, AgreesWithPrintfNearHalfwayPoints) {
  std::mt19937_64 random(31);
  std::uniform_int_distribution<long long> whole(0, 1LL << 40);
  std::uniform_int_distribution<long long> tenth(0, 9'999'999'999LL);
  for (int i = 0; i < 20000; ++i) {
    // The nearest double to a decimal half, which lies a little to one side of it or on it.
    const double nearHalf = static_cast<double>(whole(random) % 100000) +
                            (static_cast<double>(tenth(random)) + 0.5) / 1e10;
    ExpectLikePrintf(nearHalf);
    ExpectLikePrintf(-nearHalf);
    // Exact binary halves of the tenth decimal: a whole number plus an odd number of 2^-11.
    const double exactHalf =
        static_cast<double>(whole(random)) + static_cast<double>(2 * (i % 1024) + 1) / 2048;
    // The sum is exact: a whole number below 2^40 plus an odd multiple of 2^-11 needs at most 52
    // significant bits, which a double holds, so printf sees a true halfway case.
    ExpectLikePrintf(exactHalf);
    ExpectLikePrintf(-exactHalf);
  }
}

// Covers every power of two from the smallest subnormal, 2^-1074, to 2^1023, then each power of
// ten from 1e-30 to 1e30 with its neighbours on either side. This reaches the rounding to zero,
// carries into a new digit, and the infinity bound.
TEST(FormatCalcNumberSweep, AgreesWithPrintfAtEveryPowerOfTwoAndTen) {
  for (int e = -1074; e <= 1023; ++e) {
    ExpectLikePrintf(std::ldexp(1.0, e));
    ExpectLikePrintf(-std::ldexp(1.0, e));
  }
  for (int e = -30; e <= 30; ++e) {
    const double power = std::pow(10.0, e);
    for (const double x : {power, std::nextafter(power, 0.0), std::nextafter(power, kInf)}) {
      ExpectLikePrintf(x);
      ExpectLikePrintf(-x);
    }
  }
}

struct CapacityCase {
  std::size_t capacity;
  const char* text;
};

void PrintTo(const CapacityCase& c, std::ostream* os) { *os << "capacity " << c.capacity; }

class FormatCapacityTest : public ::testing::TestWithParam<CapacityCase> {};

// Formats -1/3 with each capacity. The text is cut to capacity minus one characters plus a
// terminator, so 4 gives "-0." and 13 gives "-0.333333333". Bytes from the capacity on stay 'Z'.
// With capacity 0 nothing is written, so no length is read.
TEST_P(FormatCapacityTest, CutsAndTerminatesWithinTheCapacity) {
  const CapacityCase& c = GetParam();
  char text[40];
  std::memset(text, 'Z', sizeof text);
  FormatCalcNumber(-1.0 / 3, text, c.capacity);
  EXPECT_EQ(std::string(text, c.capacity == 0 ? 0 : std::strlen(text)), c.text);
  for (std::size_t i = c.capacity; i < sizeof text; ++i) EXPECT_EQ(text[i], 'Z') << i;
}

INSTANTIATE_TEST_SUITE_P(Capacities, FormatCapacityTest,
                         ::testing::Values(CapacityCase{0, ""}, CapacityCase{1, ""},
                                           CapacityCase{4, "-0."}, CapacityCase{13, "-0.333333333"},
                                           CapacityCase{14, "-0.3333333333"},
                                           CapacityCase{30, "-0.3333333333"}));

// The cut applies to the infinity and NaN texts as well: a three-byte buffer ends up holding two
// characters and the terminator.
TEST(FormatCalcNumber, CutsInfinityAndNanToo) {
  char text[3];
  FormatCalcNumber(-kInf, text);
  EXPECT_STREQ(text, "-i");
  FormatCalcNumber(kNaN, text);
  EXPECT_STREQ(text, "na");
}

// Switches to a decimal-comma locale when one is installed, formats, and restores the locale
// before asserting, so a failed check cannot leave it switched.
TEST(FormatCalcNumber, UsesAPointInEveryLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  const std::string text = Formatted(-2.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "-2.5");
}

}  // namespace
