// The rules for a question number a person gives, and the first free one
// from a starting number, over a bank the test plays.
#include "door/question_number.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(QuestionNumberFault, OneToTheLimit) {
  const struct {
    int64_t n;
    QuestionNumberFault fault;
  } cases[] = {
      {-1, QuestionNumberFault::kNotPositive},
      {0, QuestionNumberFault::kNotPositive},
      {1, QuestionNumberFault::kNone},
      {question_number_limit - 1, QuestionNumberFault::kNone},
      {question_number_limit, QuestionNumberFault::kPastLimit},
      {int64_t(1) << 40, QuestionNumberFault::kPastLimit},
  };
  for (const auto& c : cases) EXPECT_EQ(question_number_fault(c.n), c.fault) << c.n;
}

// The numbers a bank holds, and the look-up that fails, if any.
struct FakeBank {
  std::set<int32_t> held;
  int32_t failing = 0;
};

int taken(void* context, int32_t stored) {
  auto* bank = static_cast<FakeBank*>(context);
  if (stored == bank->failing) return -1;
  return bank->held.count(stored) != 0 ? 1 : 0;
}

TEST(QuestionFirstFree, SkipsTakenNumbersUpToTheLimit) {
  constexpr int32_t base = question_number_base;
  constexpr int32_t last = base + question_number_limit - 1;
  const struct {
    const char* what;
    int32_t next;
    FakeBank bank;
    int result;
    int32_t stored;
  } cases[] = {
      {"free at once", base + 5, {{base + 1}, 0}, 1, base + 5},
      {"past a run of taken ones", base + 2, {{base + 2, base + 3, base + 5}, 0}, 1, base + 4},
      {"below the first question", 5, {{base + 1}, 0}, 1, base + 2},
      {"the last number", last, {{}, 0}, 1, last},
      {"none left", last, {{last}, 0}, 0, 0},
      {"past the limit", last + 1, {{}, 0}, 0, 0},
      {"a failed look-up", base + 1, {{base + 1}, base + 2}, -1, 0},
  };
  for (const auto& c : cases) {
    FakeBank bank = c.bank;
    int32_t stored = 0;
    EXPECT_EQ(question_first_free_from(c.next, taken, &bank, &stored), c.result) << c.what;
    EXPECT_EQ(stored, c.stored) << c.what;
  }
}

}  // namespace
