// example_data: the data files of the examples, computed from the code alone so that two runs
// write the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velmora_data.h"

namespace example_data {

using velmora_data::Picture;
using velmora_data::Rgb;

// The runtime's default sprite key: pictures are drawn on it where they are transparent.
constexpr Rgb kKey = {velmora_data::kKeyRed, velmora_data::kKeyGreen, velmora_data::kKeyBlue};

Picture WalkSheet();          // four 32 x 32 frames of a walking creature, side by side
Picture Rock();               // a 64 x 64 boulder
Picture Star();               // a 32 x 32 star
Picture Landscape(bool dusk); // 640 x 480: a sky over hills, by day or at dusk
Picture Tiles();              // three 32 x 32 tiles side by side: grass, mud, wall
Picture Token();              // a 24 x 24 walker for the path example
Picture FontSheet();          // a 16 x 16 cell font sheet

// Mono 16-bit PCM WAV files.
std::vector<uint8_t> Blip();   // a short bright beep
std::vector<uint8_t> Tune();   // a few bars that loop without a click
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The scene example's models.
std::vector<uint8_t> CrateObj();   // a cube of side 2 wearing crate.bmp through crate.mtl
std::vector<uint8_t> CrateMtl();
Picture CrateTexture();            // 64 x 64 planks in a frame
std::vector<uint8_t> BallGltf();   // a smooth unit sphere, glTF 2.0 reading ball.bin
std::vector<uint8_t> BallBuffer(); // its positions (also its normals), then 16-bit indices
std::vector<uint8_t> FloorObj();   // 40 wide, 80 deep, facing up, its near edge at z = 0

}  // namespace example_data
