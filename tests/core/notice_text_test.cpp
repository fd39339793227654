/*
 * Checks that appending to the notice text cuts at the limit and keeps the closing NUL.
 */
#include "core/notice_text.h"

#include <cstring>
#include <string>

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class NoticeTextTest : public ContextTest {};

TEST_F(NoticeTextTest, NoticeTextStopsAt8191Bytes) {
  // Leaves room for 41 bytes, so 41 of the next 100 are kept and the rest dropped.
  std::string start(kNoticeTextLimit - 41, 'n');
  NoticeAppend(start.c_str());
  NoticeAppend(std::string(100, 'm').c_str());
  EXPECT_EQ(pP->NoticeLen, kNoticeTextLimit);
  EXPECT_EQ(std::string(pP->NoticeText).substr(kNoticeTextLimit - 41), std::string(41, 'm'));
  NoticeAppend("more");
  EXPECT_EQ(pP->NoticeLen, kNoticeTextLimit);
  EXPECT_EQ(std::strlen(pP->NoticeText), kNoticeTextLimit);
}

}  // namespace
}  // namespace lorvane::test
