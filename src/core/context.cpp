#include "core/context.h"

#include <cstddef>
#include <cstring>

#include "core/event_store.h"
#include "core/memory.h"

namespace lorvane {

namespace {

// The spans below are cut at these areas, in the order in which they lie in the record.
static_assert(offsetof(ConversionContext, Ident) < offsetof(ConversionContext, Notice));
static_assert(offsetof(ConversionContext, Notice) < offsetof(ConversionContext, RepList));
static_assert(offsetof(ConversionContext, RepList) < offsetof(ConversionContext, TextPool));
static_assert(offsetof(ConversionContext, TextPool) < offsetof(ConversionContext, NoticeText));

void ClearSpan(void* from, const void* to) {
  auto* first = static_cast<unsigned char*>(from);
  std::memset(first, 0, static_cast<size_t>(static_cast<const unsigned char*>(to) - first));
}

}  // namespace

void ClearContext() {
  // A field added anywhere else is cleared without further ado.
  ConversionContext* c = pP;
  ClearSpan(c, c->Ident);
  for (IdentRec& rec : c->Ident) rec.Len = 0;
  ClearSpan(c->Ident + kIdentCount, c->Notice);
  ClearSpan(c->Notice + sizeof c->Notice, c->RepList);
  ClearSpan(c->RepList + kRepListSize, c->TextPool);
  ClearSpan(c->TextPool + sizeof c->TextPool, c->NoticeText);
  ClearSpan(c->NoticeText + sizeof c->NoticeText, c + 1);
  c->NoticeText[0] = '\0';  // the notice text is a string at every moment
}

void FreeContext() {
  ReleaseEvents();
  FreeMem(pP->SvfBuf);
  pP->SvfBuf = nullptr;
  FreeMem(pP->Measures);
  pP->Measures = nullptr;
  FreeMem(pP->Notice2);
  pP->Notice2 = nullptr;
}

}  // namespace lorvane
