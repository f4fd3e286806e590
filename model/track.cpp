// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readTrack(SceneGraph&, ByteReader&)
{
    throw FormatError("Track bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readTrackDetail(SceneGraph&, ByteReader&)
{
    throw FormatError("TrackDetail bodies are not supported yet.");
}

} // namespace NR2003
