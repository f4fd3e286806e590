// Placeholder until this node family is built: its bodies are refused.
#include "model/factories.h"

namespace NR2003 {

std::shared_ptr<ObjectData> readGeometry(SceneGraph&, ByteReader&)
{
    throw FormatError("Geometry bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readPointLight(SceneGraph&, ByteReader&)
{
    throw FormatError("PointLight bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readPortal(SceneGraph&, ByteReader&)
{
    throw FormatError("Portal bodies are not supported yet.");
}

std::shared_ptr<ObjectData> readShape(SceneGraph&, ByteReader&)
{
    throw FormatError("Shape bodies are not supported yet.");
}

} // namespace NR2003
