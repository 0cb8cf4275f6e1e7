/*
 * Checks that items read through the stream wrapper survive being written and read again. The
 * first two input bytes choose the kinds of reads and the remaining bytes are the stream. Copy
 * runs that plan twice, first on the input and then on its own output, and the two outputs have to
 * match.
 */
#include "dtmframework/foundation/fuzz/StreamWrapperFuzzEntry.h"

#include "dtmframework/foundation/BaseException.h"
#include "dtmframework/foundation/StreamWrapper.h"

#include <vector>

namespace foundation::fuzz {

namespace {

// Eight steps of two bits use up exactly the 16 plan bits.
constexpr int kPlanLength = 8;

enum class Read { Number, Text, Value };

Read StepOf(unsigned plan, int step)
{
    // Steps take their bits from the low end: plan 0x0009 gives Text (01), Value (10) and then six
    // Numbers (00).
    switch ((plan >> (2 * step)) & 3u) {
    case 0:
        return Read::Number;
    case 2:
        return Read::Value;
    default:
        return Read::Text;
    }
}

// Runs the plan on the source and writes each item read to the target; answers the number of steps
// that read. A stream error ends the plan.
int Copy(unsigned plan, int steps, CStreamWrapper& source, CStreamWrapper& target)
{
    int done = 0;
    try {
        for (; done < steps; ++done) {
            // The read completes before the write starts, so a refused read adds nothing to the
            // target and leaves done at the number of finished steps.
            switch (StepOf(plan, done)) {
            case Read::Number:
                target.WriteDWORD(source.ReadDWORD());
                break;
            case Read::Text:
                target.WriteString(source.ReadString());
                break;
            case Read::Value:
                target.WriteVariant(source.ReadVariant());
                break;
            }
        }
    } catch (const CBaseException&) {
    }
    return done;
}

CComPtr<IStream> StreamOn(const std::string& bytes)
{
    CComPtr<IStream> stream;
    platform::CreateMemoryStreamOnBytes(bytes.data(), bytes.size(), &stream);
    return stream;
}

} // namespace

std::string StreamWrapperFuzzEntry(const std::uint8_t* data, std::size_t size)
{
    // Inputs too short to hold a plan are accepted without a check.
    if (size < 2)
        return {};
    const unsigned plan = data[0] | (static_cast<unsigned>(data[1]) << 8);
    CComPtr<IStream> input = StreamOn(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    CComPtr<IStream> first = CStreamWrapper::CreateMemoryStream();
    CComPtr<IStream> second = CStreamWrapper::CreateMemoryStream();
    if (!input || !first || !second)
        return "no stream";

    CStreamWrapper source(input);
    CStreamWrapper firstCopy(first);
    const int steps = Copy(plan, kPlanLength, source, firstCopy);
    const std::string written = platform::GetMemoryStreamBytes(first);

    CComPtr<IStream> reread = StreamOn(written);
    CStreamWrapper rereadSource(reread);
    CStreamWrapper secondCopy(second);
    // Only the steps that succeeded before are repeated, so any refusal here is a failure of the
    // round trip.
    const int again = Copy(plan, steps, rereadSource, secondCopy);
    if (again != steps)
        return "written items read back only to step " + std::to_string(again) + " of " + std::to_string(steps);
    if (platform::GetMemoryStreamBytes(second) != written)
        return "written items change when read and written again";
    return {};
}

} // namespace foundation::fuzz
