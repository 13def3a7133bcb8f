/*
 * Tests ConsoleUi by pointing its streams at temporary files through Capture and comparing what
 * they hold. The tests cover one tagged line per box, answers from flags, input lines or end of
 * input, and status lines echoed once before later boxes. They also check that progress lines
 * reach only the progress stream.
 */
#include "cli/console_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace glf::cli {
namespace {

using shell::MsgAnswer;
using shell::MsgButtons;
using shell::MsgIcon;

// Captures what a ConsoleUi prints.
struct Capture {
  // A temporary file is a stream the UI can write and the test can read back.
  Capture() { out = std::tmpfile(); }
  ~Capture() { std::fclose(out); }
  // Each call rewinds and reads from the start, so it returns everything written so far, not only
  // what is new.
  std::string Text() {
    std::fflush(out);
    std::rewind(out);
    std::string s;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) s.append(buf, n);
    return s;
  }
  std::FILE* out;
};

TEST(ConsoleUiTest, OneTaggedLinePerMessage) {
  Capture cap;
  // No input stream and not interactive: every question is answered No.
  ConsoleUi ui(cap.out, nullptr, Answer::Ask, false);
  // The CR LF inside the text must come out as a single newline within the line.
  EXPECT_EQ(ui.MessageBox("Repair complete.\r\nClick Ok to begin.",
                          MsgIcon::Information, MsgButtons::OK, ""),
            MsgAnswer::OK);
  ui.MessageBox("w", MsgIcon::Exclamation, MsgButtons::OK, "");
  ui.MessageBox("c", MsgIcon::Critical, MsgButtons::OK, "");
  // A box without icon is tagged "[message]".
  ui.MessageBox("m", MsgIcon::None, MsgButtons::OK, "");
  // No answer given and no terminal: a question is answered No.
  EXPECT_EQ(ui.MessageBox("Really?", MsgIcon::Question, MsgButtons::YesNo, ""),
            MsgAnswer::No);
  EXPECT_EQ(cap.Text(),
            "[information] Repair complete.\nClick Ok to begin.\n"
            "[exclamation] w\n"
            "[critical] c\n"
            "[message] m\n"
            "[question] Really? -> no\n");
}

TEST(ConsoleUiTest, AnswersFromTheFlagsOrTheInput) {
  {
    Capture cap;
    // With the Yes flag, YesNo answers Yes and OKCancel answers OK, and both lines end in " ->
    // yes".
    ConsoleUi ui(cap.out, nullptr, Answer::Yes, false);
    EXPECT_EQ(ui.MessageBox("Q", MsgIcon::Question, MsgButtons::YesNo, ""),
              MsgAnswer::Yes);
    EXPECT_EQ(ui.MessageBox("Q", MsgIcon::Question, MsgButtons::OKCancel, ""),
              MsgAnswer::OK);
    EXPECT_EQ(cap.Text(), "[question] Q -> yes\n[question] Q -> yes\n");
  }
  {
    Capture cap;
    // The No flag decides before interactivity or input are looked at, so OKCancel gives Cancel.
    ConsoleUi ui(cap.out, nullptr, Answer::No, true);
    EXPECT_EQ(ui.MessageBox("Q", MsgIcon::Question, MsgButtons::OKCancel, ""),
              MsgAnswer::Cancel);
  }
  {
    Capture cap;
    Capture in;
    // "maybe" makes the UI ask again and "y" answers the first box; the second box meets end of
    // input and gets No. Prompts go to the error stream, so the capture holds only the two tagged
    // lines.
    std::fputs("maybe\ny\n", in.out);
    std::rewind(in.out);
    ConsoleUi ui(cap.out, in.out, Answer::Ask, true);
    EXPECT_EQ(ui.MessageBox("Q", MsgIcon::Question, MsgButtons::YesNo, ""),
              MsgAnswer::Yes);
    // End of input answers No.
    EXPECT_EQ(ui.MessageBox("Q", MsgIcon::Question, MsgButtons::YesNo, ""),
              MsgAnswer::No);
    EXPECT_EQ(cap.Text(), "[question] Q -> yes\n[question] Q -> no\n");
  }
}

TEST(ConsoleUiTest, StatusLinesPrintedOnceBeforeLaterMessages) {
  Capture cap;
  ConsoleUi ui(cap.out, nullptr, Answer::Ask, false);
  shell::MainFormState form;
  ui.Attach(&form);
  form.lstAuto.AddItem("Checking databases ...");
  ui.FormChanged();
  // The second FormChanged prints nothing, because the first item was already counted.
  ui.FormChanged();
  // Added without FormChanged; the MessageBox's flush must print it above "[information] done".
  form.lstAuto.AddItem("Gearloft.MDB file requires repair.");
  ui.MessageBox("done", MsgIcon::Information, MsgButtons::OK, "");
  // EndProgram's flush finds nothing new and adds no line.
  ui.EndProgram(1);
  EXPECT_TRUE(ui.ended());
  EXPECT_EQ(ui.exitStatus(), 1);
  EXPECT_EQ(cap.Text(),
            "status: Checking databases ...\n"
            "status: Gearloft.MDB file requires repair.\n"
            "[information] done\n");
}

TEST(ConsoleUiTest, ProgressLinesGoToTheProgressStreamOnly) {
  Capture out, progress;
  shell::Progress p;
  p.what = "Compacting W_Orders.MDB";
  p.done = 450;
  p.total = 1000;
  p.secondsLeft = 11.2;
  {
    ConsoleUi ui(out.out, nullptr, Answer::Ask, false, progress.out);
    // 450 of 1000 must print as 45%, and 11.2 seconds left is expected as 0:12.
    ui.ShowProgress(p);
    p.done = 1000;
    p.secondsLeft = 0;
    ui.ShowProgress(p);
    ui.EndProgress();
  }
  EXPECT_EQ(progress.Text(),
            "progress: Compacting W_Orders.MDB 45% 0:12 left\n"
            "progress: Compacting W_Orders.MDB 100% 0:00 left\n");
  // Progress never reaches the output stream.
  EXPECT_EQ(out.Text(), "");
  // Without a progress stream (not a terminal, no --progress): no lines.
  ConsoleUi quiet(out.out, nullptr, Answer::Ask, false);
  quiet.ShowProgress(p);
  // Text reads from the start, so still "" shows `quiet` wrote nothing.
  EXPECT_EQ(out.Text(), "");
}

}  // namespace
}  // namespace glf::cli
