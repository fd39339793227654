// The converter: one conversion job through every stage, from the source bytes to the
// document.
#pragma once

#include <cstdint>

#include "core/job.h"

namespace lorvane {

// Runs the converter on the job and releases the context's buffers; returns the result.
uint16_t TranslateJob(ConversionJob* job);

// The converter proper: 0 with the document in the job, else the failure status.
[[nodiscard]] uint16_t Translate(ConversionJob* job);

}  // namespace lorvane
