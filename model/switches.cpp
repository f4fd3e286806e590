// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readLodSwitch(SceneGraph&, ByteReader&)
{
    throw FormatError("LodSwitch bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readStateSwitch(SceneGraph&, ByteReader&)
{
    throw FormatError("StateSwitch bodies are not supported yet.");
}

} // namespace NR2003
