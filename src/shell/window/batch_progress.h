// What the progress bar of a running batch says: the files done, out of the total once
// the batch has counted them, the time elapsed and, once it can be estimated, the time
// left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lorvane {

// Minutes and seconds, "0:07" or "12:34", with hours when there are some: "1:02:03".
std::string ClockText(uint64_t milliseconds);

// The time left at the pace so far; none before the pace can be told: during the first
// second, or before the first file.
std::optional<uint64_t> TimeLeft(uint64_t done, uint64_t total, uint64_t elapsed);

// "4724 of 60000, 0:12 elapsed, 2:21 left"; "4724 files, 0:12 elapsed" while the total
// is not known.
std::string ProgressText(uint64_t done, std::optional<uint64_t> total, uint64_t elapsed);

}  // namespace lorvane
