/*
 * Checks the host's alert record. Notes are kept in the order they are shown, and a null note
 * raises HostError. Confirmations take answers from a queue filled by answerNextConfirm and answer
 * false once it is empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/host_error.h"
#include "viewer/host.h"

namespace viewer {
namespace {

const AcroViewTable& av() { return Host::acroViewTable(); }

TEST(Alerts, NotesAreRecordedInTheOrderShown) {
  Host host;
  av().AVAlertNote("Failed to place tickmark.");
  av().AVAlertNote("No document is open.");
  EXPECT_EQ(host.alerts(),
            (std::vector<std::string>{"Failed to place tickmark.", "No document is open."}));
  EXPECT_THROW(av().AVAlertNote(nullptr), HostError);
}

TEST(Alerts, ConfirmationsTakeTheQueuedAnswersInOrderThenAnswerNo) {
  Host host;
  host.answerNextConfirm(true);
  host.answerNextConfirm(false);
  host.answerNextConfirm(true);
  // Three queued answers, then two questions past the end of the queue, each answered false.
  const std::vector<bool> expected = {true, false, true, false, false};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string text = "Question " + std::to_string(i);
    EXPECT_EQ(av().AVAlertConfirm(text.c_str()), expected[i]) << i;
  }
  const auto& asked = host.confirmations();
  ASSERT_EQ(asked.size(), expected.size());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i].text, "Question " + std::to_string(i));
    EXPECT_EQ(asked[i].answer, expected[i]);
  }
  // Confirmations are kept apart from notes and never appear in alerts().
  EXPECT_TRUE(host.alerts().empty());
}

}  // namespace
}  // namespace viewer
