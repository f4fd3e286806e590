// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readW_Section(SceneGraph&, ByteReader&)
{
    throw FormatError("W_Section bodies are not supported yet.");
}

} // namespace NR2003
