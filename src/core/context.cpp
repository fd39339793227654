/*
 * Holds the single conversion record and releases its heap buffers, nulling pointers so that none
 * is freed twice.
 */
#include "core/context.h"

#include "core/event_store.h"
#include "core/memory.h"

namespace lorvane {

ConversionContext gConversionContext;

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
