#pragma once

/** The chain processes mono or stereo: per-channel state throughout the DSP is sized for this many
    channels, and a host's extra channels are cleared. */
namespace DspChannels
{
constexpr int maximum = 2;
}
