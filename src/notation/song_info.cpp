/*
 * Builds the song's descriptive texts in the context: the notice, the version line, the author and
 * the source's notice lines. Those lines go into one buffer that never grows, so StartNoticeLines
 * must come first with the full totals, then AppendNoticeLine for each line, then EndNoticeLines.
 */
#include "notation/song_info.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/job.h"
#include "core/memory.h"
#include "core/notice_text.h"
#include "core/report.h"

namespace lorvane {

namespace {

constexpr const char* kNoticeHeading = "Original notice:\r\n";
constexpr size_t kHeadingSize = 18;
constexpr size_t kLineEnd = 2;  // "\r\n"

// Checks no room: the caller must stay within the sizes given to StartNoticeLines. The NUL is
// rewritten after each piece, so the text is terminated at every stage.
void Notice2Append(const char* text, size_t n) {
  std::memcpy(pP->Notice2 + pP->Notice2Len, text, n);
  pP->Notice2Len += static_cast<uint32_t>(n);
  pP->Notice2[pP->Notice2Len] = '\0';
}

}  // namespace

void StartNotice() {
  if (pP->Options & OptNoStamp) return;
  char line[sizeof pP->FileType + 64];
  std::snprintf(line, sizeof line, "Translated from %.*s by LVN %s\r\n\r\n",
                static_cast<int>(sizeof pP->FileType - 8), pP->FileType + 8, kConverterVersion);
  NoticeAppend(line);
}

void ReportVersionLine() {
  if ((pP->Options & OptVerLine) && (pP->Options & OptReport)) {
    ReportPrintf("V%d.%02d %s\r\n", pP->VerMaj, pP->VerMin, pP->SrcName);
  }
}

void JoinAuthor(const IdentRec& music) {
  IdentRec& author = pP->Ident[IdentAuthor];
  if (music.Len == 0) return;
  if (author.Len == 0) {
    std::memcpy(author.Text, music.Text, music.Len + 1);
    author.Len = music.Len;
    return;
  }
  // Equal texts are kept once, so the author does not become "X / X".
  if (author.Len == music.Len && std::memcmp(author.Text, music.Text, music.Len) == 0) return;
  char joined[sizeof author.Text];
  int n = std::snprintf(joined, sizeof joined, "%s / %s", author.Text, music.Text);
  auto length = static_cast<uint32_t>(n);
  // snprintf returns the length the whole text would have had, so a cut text must take the length
  // that fits.
  author.Len = length < sizeof joined ? length : sizeof joined - 1;
  std::memcpy(author.Text, joined, author.Len + 1);
}

uint16_t StartNoticeLines(size_t lines, size_t textBytes) {
  // The heading, the line ends, a closing "\r\n" and the NUL.
  constexpr size_t kFixed = kHeadingSize + kLineEnd + 1;
  // The line count is bounded first, so that kLineEnd * lines in the second test cannot wrap.
  // Three lines with 20 bytes of text need 21 + 6 + 20 = 47 bytes.
  if (lines > (SIZE_MAX - kFixed) / kLineEnd || textBytes > SIZE_MAX - kFixed - kLineEnd * lines) {
    return ReportFailure("Malloc pP->Notice2");
  }
  pP->Notice2 = static_cast<char*>(AllocMem(kFixed + kLineEnd * lines + textBytes));
  if (!pP->Notice2) return ReportFailure("Malloc pP->Notice2");
  pP->Notice2Len = 0;
  Notice2Append(kNoticeHeading, kHeadingSize);
  return 0;
}

void AppendNoticeLine(const char* text, size_t n) {
  Notice2Append(text, n);
  Notice2Append("\r\n", kLineEnd);
}

void EndNoticeLines() {
  Notice2Append("\r\n", kLineEnd);
}

}  // namespace lorvane
