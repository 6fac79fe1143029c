// What the fuzz targets share: a scratch directory for the files a run writes, removed when
// the process ends, and one run of the front end on a model text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zanfuzz {

/// Writes the bytes as the model file fuzz.zan in the scratch directory (made and entered on
/// the first call) and runs the front end on it; every stop of the run returns here.
void run_model_bytes(const std::uint8_t* data, std::size_t size);

}  // namespace zanfuzz
