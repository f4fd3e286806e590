#include "frontend/messages.h"

#include <algorithm>
#include <array>
#include <string>

namespace meshprobe {

namespace {

// What to do is the same for most broken fields: the file as a whole is not
// what an exporter for this format writes.
constexpr const char* kReexport = "Re-export the file from its source. Often the file was written by an exporter "
                                  "for another version of the format, or changed by hand or by another tool; "
                                  "compare it with a copy that loads.";
constexpr const char* kCutShort = "Copy or export the file again and compare its size with the original. Often "
                                  "a download or copy was cut short.";
constexpr const char* kCount = "Re-export the file. A count this large cannot describe data that fits in a file; "
                               "often the bytes at the offset are not a count at all, because an earlier field "
                               "was written with another length.";
constexpr const char* kChild = "Re-export the file, and check in the modelling tool that the node named in the "
                               "location holds children of the kinds allowed here.";
constexpr const char* kTable = "Re-export the file. The node references of the file do not hold together: the "
                               "file is damaged, or was not written by an exporter for this format.";
constexpr const char* kSize = "Re-export the file. The size in bytes before an array must agree with the count "
                              "before it; when it does not, the array was written for another layout.";
constexpr const char* kEmpty = "Give the node what it needs in the modelling tool, or remove it, and export again.";

// Code order; a new message takes the next free code of its family.
constexpr std::array kCatalogue = std::to_array<MessageEntry>({
    // MP1xxx: the container and the reader.
    { "MP1001", "Unexpected end of file.", "error", "any node: the field being read",
        "The file ends before the node being read is complete. The byte offset is the size of the file.", kCutShort },
    { "MP1002", "Header validation check failed.", "error", "any object: the word after the descriptor",
        "An object's header must hold 1 after its descriptor reference, before the object's name.", kTable },
    { "MP1003", "Object index is greater than the number of ndoes read plus 1.", "error",
        "any node reference: the object index",
        "A node reference names a node read before, or the next new node; this one names a node further on.", kTable },
    { "MP1004", "Object index references a node that is still being read.", "error",
        "any node reference: the object index",
        "A node refers to itself or to a node that contains it: the scene graph would be a loop.", kTable },
    { "MP1005", "Reference to object node references descriptor node", "error", "any node reference: the object index",
        "A node reference must name an object; this one names a descriptor entry of the node table.", kTable },
    { "MP1006", "Objects are nested too deeply.", "error", "any node reference",
        "Objects inside objects go deeper than the checker follows (1024 levels).",
        kTable },
    { "MP1007", "Descriptor index references a null descriptor or is negative.", "error",
        "any object: the descriptor index",
        "An object's descriptor index must name a descriptor entry of the node table (1 or more).", kTable },
    { "MP1008", "Descriptor index is greater than the number of nodes read plus 1.", "error",
        "any object: the descriptor index",
        "A descriptor index names a descriptor read before, or a new one that follows right here; this one names an "
        "entry further on.",
        kTable },
    { "MP1009", "Reference to descriptor node references object node", "error", "any object: the descriptor index",
        "An object's descriptor index must name a descriptor; this one names an object, or an entry still being read.",
        kTable },
    { "MP1010", "Descriptor string length is invalid.", "error", "any object: the length of a new descriptor name",
        "The length of a descriptor name must be that of one of the node types of the format.", kReexport },

    // MP2xxx: node bodies, by node type.
    { "MP2001", "Geometry version not 1.", "error", "GeometryDescriptor: version",
        "A Geometry node's version must be 1.", kReexport },
    { "MP2002", "Vertex list is not a valid vertex list.", "error", "GeometryDescriptor: vertex list",
        "A Geometry node's first child must be a plain or a region-morph vertex list.", kChild },
    { "MP2003", "Index list is not a valid index list.", "error", "GeometryDescriptor: index list",
        "A Geometry node's second child must be a tri list or a tri strip.", kChild },
    { "MP2004", "Shape version not 1.", "error", "ShapeDescriptor: version", "A Shape node's version must be 1.",
        kReexport },
    { "MP2005", "Expected 1 after the version", "error", "ShapeDescriptor: the word after the version",
        "A Shape node holds 1 after its version.", kReexport },
    { "MP2006", "Expected appearance node.", "error", "ShapeDescriptor: appearance",
        "A Shape node's first child must be an Appearance node.", kChild },
    { "MP2007", "Expected geometry node.", "error", "ShapeDescriptor: geometry",
        "A Shape node's second child must be a Geometry node.", kChild },
    { "MP2008", "Portal version not 1.", "error", "PortalDescriptor: version", "A Portal node's version must be 1.",
        kReexport },
    { "MP2009", "Expected 1 after version.", "error",
        "PortalDescriptor, PlainVertexListDescriptor, RegionMorphVertexListDescriptor: the word after the version",
        "Portals and vertex lists hold 1 after their version.", kReexport },
    { "MP2010", "Portal child must be a plain vertex list.", "error", "PortalDescriptor: vertex list",
        "A Portal node's child must be a plain vertex list.", kChild },
    { "MP2011", "Point light version must be 1.", "error", "PointLightDescriptor: version",
        "A Point Light node's version must be 1.", kReexport },
    { "MP2012", "Expected 3 after version.", "error", "PointLightDescriptor: the word after the version",
        "A Point Light node holds 3 after its version.", kReexport },
    { "MP2013", "Group version not 1 or expected 1 after bounding box.", "error",
        "GroupDescriptor: version, the word after the bounding box",
        "A Group node's version must be 1, and the word after its bounding box must be 1.", kReexport },
    { "MP2014", "Expected at least 1 child in group.", "error", "GroupDescriptor: child count",
        "A Group node must hold at least one child.", kEmpty },
    { "MP2015", "Too many children.", "error", "GroupDescriptor, LodSwitchDescriptor, StateSwitchDescriptor: child count",
        "The child count is larger than an array in one file can hold.", kCount },
    { "MP2016", "Size of array of child list pointers is not a multiple of 4 bytes.", "error",
        "GroupDescriptor: size of the child array",
        "A Group node's child array takes 4 bytes a child; its size in bytes must be 4 times the child count.",
        kSize },
    { "MP2017", "Child node type is not allowed.", "error",
        "GroupDescriptor, TransformDescriptor, BillboardDescriptor, AnimatedTransformDescriptor, "
        "SelfLightingDescriptor: children",
        "A container holds only nodes that can stand in a model's tree: groups, transforms, billboards, animated "
        "transforms, switches, app nodes, empties, point lights, portals, shapes and self-lighting nodes. Geometry, "
        "appearances, textures and lists belong inside a Shape.",
        kChild },
    { "MP2018", "App node version not 1 or expected 1 after bounding box.", "error",
        "AppNodeDescriptor: version, the word after the bounding box",
        "An App Node's version must be 1, and the word after its bounding box must be 1.", kReexport },
    { "MP2019", "Expected 1 followed by 1 after bounding box.", "error", "AppNodeDescriptor: the words after the bounding box",
        "An App Node holds 1 and then 1 again after its bounding box.", kReexport },
    { "MP2020", "Transform version not 1 or expected 1 after bounding box.", "error",
        "TransformDescriptor, AnimatedTransformDescriptor: version, the word after the bounding box",
        "A Transform node's version must be 1, and the word after its bounding box must be 1.", kReexport },
    { "MP2021", "Billboard version not 1 or expected 1 after bounding box.", "error",
        "BillboardDescriptor: version, the word after the bounding box",
        "A Billboard node's version must be 1, and the word after its bounding box must be 1.", kReexport },
    { "MP2022", "Expected 1 after child node.", "error", "AnimatedTransformDescriptor: the word after the child",
        "An Animated Transform holds 1 after its child.", kReexport },
    { "MP2023", "Frame count is 0.", "error", "AnimatedTransformDescriptor: frame count",
        "An Animated Transform needs at least one frame.", kEmpty },
    { "MP2024", "Too many frames.", "error", "AnimatedTransformDescriptor: frame count",
        "The frame count is larger than an array in one file can hold.", kCount },
    { "MP2025", "Insufficient bytes allocated to the frame list.", "error",
        "AnimatedTransformDescriptor: size of the frame list",
        "Each frame takes 32 bytes; the frame list's size in bytes must be 32 times the frame count.", kSize },
    { "MP2026", "Self lighting version not 1 or expected 1 after bounding box.", "error",
        "SelfLightingDescriptor: version, the word after the bounding box",
        "A Self Lighting node's version must be 1, and the word after its bounding box must be 1.", kReexport },
    { "MP2027", "Expected 1 before bounding box.", "error",
        "GroupDescriptor, AppNodeDescriptor, TransformDescriptor, BillboardDescriptor, AnimatedTransformDescriptor, "
        "SelfLightingDescriptor, LodSwitchDescriptor, StateSwitchDescriptor: the word before the bounding box",
        "A container holds 1 before its bounding box.", kReexport },
    { "MP2028", "Must have at least one index.", "error", "TriListDescriptor, TriStripDescriptor: index count",
        "A tri list or tri strip needs at least one index.", kEmpty },
    { "MP2029", "Too many indices.", "error", "TriListDescriptor, TriStripDescriptor: index count",
        "The index count is larger than an array in one file can hold.", kCount },
    { "MP2030", "Size of index array in bytes is not a multiple of 4.", "error",
        "TriListDescriptor, TriStripDescriptor, RegionMorphVertexListDescriptor: size of the index array",
        "Each index takes 4 bytes; the array's size in bytes must be a multiple of 4.", kSize },
    { "MP2031", "Size of index array in bytes is not 4 times the index count.", "error",
        "TriListDescriptor, TriStripDescriptor: size of the index array",
        "Each index takes 4 bytes; the array's size in bytes must be 4 times the index count.", kSize },
    { "MP2032", "Tri list version must be 1.", "error", "TriListDescriptor, TriStripDescriptor: version",
        "A tri list's or tri strip's version must be 1.", kReexport },
    { "MP2033", "Expected 0 and 1 in that order after version.", "error", "TriListDescriptor: the words after the version",
        "A tri list holds 0 and then 1 after its version.", kReexport },
    { "MP2034", "Indices must be a multiple of 3.", "error", "TriListDescriptor: index count",
        "A tri list holds three indices a triangle, so its index count must be a multiple of 3.", kReexport },
    { "MP2035", "Child must be a tri list, tri strip, or null node.", "error", "TriStripDescriptor: child",
        "A tri strip's child must be a tri list, another tri strip, or null.", kChild },
    { "MP2036", "Expected 1 after the child.", "error", "TriStripDescriptor: the word after the child",
        "A tri strip holds 1 after its child.", kReexport },
    { "MP2037", "Must have at least 3 indices.", "error", "TriStripDescriptor: index count",
        "A tri strip needs at least 3 indices, one triangle.", kEmpty },
    { "MP2038", "Vertex array size 8 times the number of vertices.", "error",
        "PlainVertexListDescriptor, RegionMorphVertexListDescriptor: size of a vertex array",
        "Each vertex takes 8 bytes in a vertex array; its size in bytes must be 8 times the vertex count.", kSize },
    { "MP2039", "Too many vertices.", "error", "PlainVertexListDescriptor, RegionMorphVertexListDescriptor: vertex count",
        "The vertex count is larger than an array in one file can hold.", kCount },
    { "MP2040", "Expected 0 between position and normal arrays.", "error",
        "PlainVertexListDescriptor, RegionMorphVertexListDescriptor: the word between positions and normals",
        "A vertex list holds 0 between its positions and its normals.", kReexport },
    { "MP2041", "Expected 8 after region name.", "error", "RegionMorphVertexListDescriptor: region",
        "Each region of a region-morph vertex list holds 8 after its name.", kReexport },
    { "MP2042", "Expected 0 after normals.", "error", "RegionMorphVertexListDescriptor: region",
        "Each region of a region-morph vertex list holds 0 after its normals.", kReexport },
    { "MP2043", "Vertex list version is not 1.", "error",
        "PlainVertexListDescriptor, RegionMorphVertexListDescriptor: version", "A vertex list's version must be 1.",
        kReexport },
    { "MP2044", "Expected 3 after normals.", "error", "PlainVertexListDescriptor: the word after the normals",
        "A plain vertex list holds 3 after its normals.", kReexport },
    { "MP2045", "Expected 0 and 3 in that order after normals.", "error",
        "RegionMorphVertexListDescriptor: the words after the normals",
        "A region-morph vertex list holds 0 and then 3 after its normals.", kReexport },
    { "MP2046", "Expected at least 1 region.", "error", "RegionMorphVertexListDescriptor: region count",
        "A region-morph vertex list needs at least one region.", kEmpty },
    { "MP2047", "Coord size must be 32 or 0.", "error", "TextureCoordsDescriptor: size of a coordinate set",
        "A set of texture coordinates takes 32 bytes, or 0 when the set is absent.", kSize },
    { "MP2048", "U and V coord sizes must match.", "error", "TextureCoordsDescriptor: size of the V coordinates",
        "The U and V coordinates of a set are both present (32 bytes) or both absent (0).", kSize },
    { "MP2049", "Texture version is not 2.", "error", "TextureDescriptor: version", "A Texture node's version must be 2.",
        kReexport },
    { "MP2050", "Length of path string is invalid.", "error", "TextureDescriptor: length of the file name",
        "A texture's file name must be at least one character and its ending zero (a length of 2 or more).",
        "Give the texture a file name in the modelling tool and export again." },
    { "MP2051", "Appearance version is not 2.", "error", "AppearanceDescriptor: version",
        "An Appearance node's version must be 2.", kReexport },
    { "MP2052", "Diffuse texture is not a texture node.", "error", "AppearanceDescriptor: diffuse texture",
        "Each texture slot of an appearance holds a Texture node or null.", kChild },
    { "MP2053", "Unknown texture 1 is not a texture node.", "error", "AppearanceDescriptor: second texture slot",
        "Each texture slot of an appearance holds a Texture node or null.", kChild },
    { "MP2054", "Light map texture is not a texture node.", "error", "AppearanceDescriptor: light map",
        "Each texture slot of an appearance holds a Texture node or null.", kChild },
    { "MP2055", "Shineness map texture is not a texture node.", "error", "AppearanceDescriptor: shininess map",
        "Each texture slot of an appearance holds a Texture node or null.", kChild },
    { "MP2056", "Environment map texture is not a texture node.", "error", "AppearanceDescriptor: environment map",
        "Each texture slot of an appearance holds a Texture node or null.", kChild },
    { "MP2057", "Mask texture is not a texture node.", "error", "AppearanceDescriptor: mask",
        "Each texture slot of an appearance holds a Texture node or null.", kChild },
    { "MP2058", "Unknown texture 2 is not a texture node.", "error", "AppearanceDescriptor: seventh texture slot",
        "Each texture slot of an appearance holds a Texture node or null.", kChild },
    { "MP2059", "Texture coords version must be 1.", "error", "TextureCoordsDescriptor: version",
        "A Texture Coords node's version must be 1.", kReexport },
    { "MP2060", "Expected 4 and 3 in that order after version.", "error",
        "TextureCoordsDescriptor: the words after the version", "A Texture Coords node holds 4 and then 3 after its version.",
        kReexport },
    { "MP2061", "Lod Switch version must be 1.", "error", "LodSwitchDescriptor: version",
        "A LOD Switch's version must be 1.", kReexport },
    { "MP2062", "Expected 2 after bounding box.", "error",
        "LodSwitchDescriptor, StateSwitchDescriptor: the word after the bounding box",
        "A switch holds 2 after its bounding box.", kReexport },
    { "MP2063", "Lod switch requires at least one child.", "error", "LodSwitchDescriptor: child count",
        "A LOD Switch needs at least one level, one child.", kEmpty },
    { "MP2064", "Size of distance array in bytes must be a multiple of 8.", "error",
        "LodSwitchDescriptor: size of the distance array", "Each distance takes 8 bytes.", kSize },
    { "MP2065", "Size of distance array in bytes must be 8 times the number of children.", "error",
        "LodSwitchDescriptor: size of the distance array", "A LOD Switch has one distance (8 bytes) for each child.",
        kSize },
    { "MP2066", "The distance at index 0 must be 0.0.", "error", "LodSwitchDescriptor: distances",
        "The first level of detail starts at distance 0.", "Set the first LOD distance to 0 and export again." },
    { "MP2067", "Distances at each successive LoD must be greater than the previous distance.", "error",
        "LodSwitchDescriptor: distances",
        "The distances of a LOD Switch rise from one level to the next; two levels at the same distance, or in the "
        "wrong order, are refused.",
        "Order the levels of detail by distance, each farther than the one before, and export again." },
    { "MP2068", "Size of child array in bytes must be a multiple of 4.", "error",
        "LodSwitchDescriptor, StateSwitchDescriptor: size of the child array", "Each child takes 4 bytes.", kSize },
    { "MP2069", "Size of child array in bytes must be 4 times the number of children.", "error",
        "LodSwitchDescriptor: size of the child array", "Each child takes 4 bytes; the size must be 4 times the count.",
        kSize },
    { "MP2070", "Child node is not a valid container child.", "error",
        "LodSwitchDescriptor, StateSwitchDescriptor: children",
        "A switch holds only nodes that can stand in a model's tree: groups, transforms, billboards, animated "
        "transforms, switches, app nodes, empties, point lights, portals, shapes and self-lighting nodes.",
        kChild },
    { "MP2071", "State switch version must be 1.", "error", "StateSwitchDescriptor: version",
        "A State Switch's version must be 1.", kReexport },
    { "MP2072", "Expected 0 after variable name.", "error", "StateSwitchDescriptor: variable name",
        "A State Switch's variable name ends with a zero byte.", kReexport },
    { "MP2073", "State switch requires at least one child.", "error", "StateSwitchDescriptor: child count",
        "A State Switch needs at least one child.", kEmpty },
    { "MP2074", "Size of value array in bytes must be a multiple of 8.", "error",
        "StateSwitchDescriptor: size of the value array", "Each value takes 8 bytes.", kSize },
    { "MP2075", "Size of value array in bytes must by 8 times the child count plus 1.", "error",
        "StateSwitchDescriptor: size of the value array",
        "A State Switch holds one value (8 bytes) more than it has children.", kSize },
    { "MP2076", "Size of child array in bytes must be 4 times the child count.", "error",
        "StateSwitchDescriptor: size of the child array", "Each child takes 4 bytes; the size must be 4 times the count.",
        kSize },
    { "MP2077", "Expected appearance or null node.", "error", "X_SectionDescriptor, F_SectionDescriptor: appearance",
        "A section's surface is an Appearance node or null.", kChild },
    { "MP2078", "X Section version must be 3.", "error", "X_SectionDescriptor: version",
        "An X Section's version must be 3.", kReexport },
    { "MP2079", "F Section version must be 5.", "error", "F_SectionDescriptor: version",
        "An F Section's version must be 5.", kReexport },
    { "MP2080", "Expected texture coords node.", "error", "F_SectionDescriptor: texture coordinates",
        "An F Section's texture coordinates are a Texture Coords node or null.", kChild },
    { "MP2081", "Segment version must be 2.", "error", "SegmentDescriptor: version", "A Segment's version must be 2.",
        kReexport },
    { "MP2082", "Must have at least 2 X Sections.", "error", "SegmentDescriptor: X Section count",
        "A track segment is built between X Sections and needs at least two.", kEmpty },
    { "MP2083", "Too many X Sections", "error", "SegmentDescriptor: X Section count",
        "The X Section count is larger than an array in one file can hold.", kCount },
    { "MP2084", "Size of X Section pointer array in bytes must be a multiple of 4.", "error",
        "SegmentDescriptor: size of the X Section array", "Each X Section reference takes 4 bytes.", kSize },
    { "MP2085", "Size of X Section pointer array in bytes must be 4 times the number of X Sections.", "error",
        "SegmentDescriptor: size of the X Section array", "Each X Section reference takes 4 bytes.", kSize },
    { "MP2086", "Expected X Section.", "error", "SegmentDescriptor: X Sections",
        "Every entry of a segment's X Section list must be an X Section node.", kChild },
    { "MP2087", "Too many F Sections", "error", "SegmentDescriptor: F Section count",
        "The F Section count is larger than an array in one file can hold.", kCount },
    { "MP2088", "Size of F Section pointer array in bytes must be a multiple of 4.", "error",
        "SegmentDescriptor: size of the F Section array", "Each F Section reference takes 4 bytes.", kSize },
    { "MP2089", "Size of F Section pointer array in bytes must be 4 times the number of F Sections.", "error",
        "SegmentDescriptor: size of the F Section array", "Each F Section reference takes 4 bytes.", kSize },
    { "MP2090", "Expected F Section.", "error", "SegmentDescriptor: F Sections",
        "Every entry of a segment's F Section list must be an F Section node.", kChild },
    { "MP2091", "Too many W Sections", "error", "SegmentDescriptor: W Section count",
        "The W Section count is larger than an array in one file can hold.", kCount },
    { "MP2092", "Size of W Section pointer array in bytes must be a multiple of 4.", "error",
        "SegmentDescriptor: size of the W Section array", "Each W Section reference takes 4 bytes.", kSize },
    { "MP2093", "Size of W Section pointer array in bytes must be 4 times the number of W Sections.", "error",
        "SegmentDescriptor: size of the W Section array", "Each W Section reference takes 4 bytes.", kSize },
    { "MP2094", "Expected W Section.", "error", "SegmentDescriptor: W Sections",
        "Every entry of a segment's W Section list must be a W Section node.", kChild },
    { "MP2095", "Too many BM Sections", "error", "SegmentDescriptor: BM Section count",
        "The BM Section count is larger than an array in one file can hold.", kCount },
    { "MP2096", "Size of BM Section pointer array in bytes must be a multiple of 12.", "error",
        "SegmentDescriptor: size of the BM Section array", "Each BM Section takes 12 bytes.", kSize },
    { "MP2097", "Size of BM Section pointer array in bytes must be 12 times the number of BM Sections.", "error",
        "SegmentDescriptor: size of the BM Section array", "Each BM Section takes 12 bytes.", kSize },
    { "MP2098", "Too many BS Sections", "error", "SegmentDescriptor: BS Section count",
        "The BS Section count is larger than an array in one file can hold.", kCount },
    { "MP2099", "Size of BS Section pointer array in bytes must be a multiple of 16.", "error",
        "SegmentDescriptor: size of the BS Section array", "Each BS Section takes 16 bytes.", kSize },
    { "MP2100", "Size of BS Section pointer array in bytes must be 16 times the number of BS Sections.", "error",
        "SegmentDescriptor: size of the BS Section array", "Each BS Section takes 16 bytes.", kSize },
    { "MP2101", "Expected texture coords.", "error", "W_SectionDescriptor: a wall texture's coordinates",
        "Each wall texture of a W Section refers to a Texture Coords node.", kChild },
    { "MP2102", "W Section version must be 7.", "error", "W_SectionDescriptor: version",
        "A W Section's version must be 7.", kReexport },
    { "MP2103", "Expected -1 after vertical and curved flags.", "error",
        "W_SectionDescriptor: the value after the vertical and curved flags",
        "A W Section holds -1.0 after its vertical and curved flags.", kReexport },
    { "MP2104", "W Sections require at least 1 texture segment.", "error",
        "W_SectionDescriptor: texture segment count", "A W Section needs at least one texture segment.", kEmpty },
    { "MP2105", "Track version must be 8.", "error", "TrackDescriptor: version", "A Track node's version must be 8.",
        kReexport },
    { "MP2106", "At least one segment is required.", "error", "TrackDescriptor: segment count",
        "A track needs at least one segment.", kEmpty },
    { "MP2107", "Too many segments.", "error", "TrackDescriptor: segment count",
        "The segment count is larger than an array in one file can hold.", kCount },
    { "MP2108", "At least one bumpmap is required.", "error", "TrackDescriptor: bump map count",
        "A track needs at least one bump map.", kEmpty },
    { "MP2109", "Size of bumpmap array in bytes must be a multiple of 48.", "error",
        "TrackDescriptor: size of the bump map array", "Each bump map takes 48 bytes.", kSize },
    { "MP2110", "Size of bumpmap array in bytes must be 48 times the number of bumpmaps.", "error",
        "TrackDescriptor: size of the bump map array", "Each bump map takes 48 bytes.", kSize },
    { "MP2111", "Too many decals.", "error", "TrackDescriptor: decal count",
        "The decal count is larger than an array in one file can hold.", kCount },
    { "MP2112", "Size of decal array in bytes must be a multiple of 4.", "error",
        "TrackDescriptor: size of the decal array", "Each decal reference takes 4 bytes.", kSize },
    { "MP2113", "Size of decal array in bytes must be 4 times the number of decals.", "error",
        "TrackDescriptor: size of the decal array", "Each decal reference takes 4 bytes.", kSize },
    { "MP2114", "Expected Track Detail.", "error", "TrackDescriptor: decals",
        "Every decal of a track must be a Track Detail node.", kChild },
    { "MP2115", "Too many objects.", "error", "TrackDescriptor: object count",
        "The object count is larger than an array in one file can hold.", kCount },
    { "MP2116", "Size of object array in bytes must be a multiple of 4.", "error",
        "TrackDescriptor: size of the object array", "Each object reference takes 4 bytes.", kSize },
    { "MP2117", "Size of object array in bytes must be 4 times the number of decals.", "error",
        "TrackDescriptor: size of the object array",
        "Each object reference takes 4 bytes; the size must be 4 times the object count (the message says decals).",
        kSize },
    { "MP2118", "Expected TSO Reference.", "error", "TrackDescriptor: objects",
        "Every object of a track must be a TSO Reference node.", kChild },
    { "MP2119", "Size of segment array in bytes must be a multiple of 4.", "error",
        "TrackDescriptor: size of the segment array", "Each segment reference takes 4 bytes.", kSize },
    { "MP2120", "Size of segment array in bytes must be 4 times the number of decals.", "error",
        "TrackDescriptor: size of the segment array",
        "Each segment reference takes 4 bytes; the size must be 4 times the segment count (the message says "
        "decals).",
        kSize },
    { "MP2121", "Expected segment.", "error", "TrackDescriptor: segments",
        "Every segment of a track must be a Segment node.", kChild },
    { "MP2122", "Track detail version must be 0.", "error", "TrackDetailDescriptor: version",
        "A Track Detail's version must be 0.", kReexport },
    { "MP2123", "Appearance node is required.", "error", "TrackDetailDescriptor: appearance",
        "A Track Detail (a decal) refers to an Appearance node; null is not allowed.", kChild },
    { "MP2124", "Size of U coordinate array in bytes must be 32.", "error",
        "TrackDetailDescriptor: size of the U coordinates", "A Track Detail holds exactly 32 bytes of U coordinates.",
        kSize },
    { "MP2125", "Size of V coordinate array in bytes must be 32.", "error",
        "TrackDetailDescriptor: size of the V coordinates", "A Track Detail holds exactly 32 bytes of V coordinates.",
        kSize },
    { "MP2126", "TSO version must be 3.", "error", "TSODescriptor: version", "A TSO node's version must be 3.",
        kReexport },
    { "MP2127", "Path is too short.", "error", "TSODescriptor: length of the 3DO file name",
        "A track object's 3DO file name must be at least one character and its ending zero.",
        "Give the track object its 3DO file in the track editor and export again." },
    { "MP2128", "Description is too short.", "error", "TSODescriptor: length of the description",
        "A track object's description must be at least one character and its ending zero.",
        "Give the track object a description in the track editor and export again." },
    { "MP2129", "TSO reference version must be 6.", "error", "TSOReferenceDescriptor: version",
        "A TSO Reference's version must be 6.", kReexport },
    { "MP2130", "TSO reference node must reference a TSO node.", "error", "TSOReferenceDescriptor: track object",
        "A placed track object (TSO Reference) must refer to a TSO node.", kChild },

    // MP3xxx: the reports: files referred to (MP30xx) and the root (MP31xx).
    { "MP3000", "No problems found.", "note", "the whole file",
        "The file loaded, and every file it names was found. meshtool check says \"no problems\".", "Nothing to do." },
    { "MP3001", "MIP File {name} not found.", "error", "TextureDescriptor: file name, shared flag 0",
        "A texture names a MIP file that is not in the folder of the file checked (for a track object's texture: "
        "the track's folder). The name is used as stored: on Linux its letter case must match the file on disk too.",
        "Put the MIP file next to the file, or correct the texture's name in the modelling tool. Often the name "
        "differs from the file on disk in letter case, or the texture is shared and belongs in ../shared/." },
    { "MP3002", "Shared MIP File {name} not found.", "error", "TextureDescriptor: file name, shared flag set",
        "A texture marked as shared names a MIP file that is not in ../shared/, relative to the file checked. "
        "The name is used as stored: on Linux its letter case must match the file on disk too.",
        "Put the MIP file into the shared folder beside the track's folder, or clear the texture's shared flag when "
        "the file belongs next to the model. Often the name differs from the file on disk in letter case." },
    { "MP3003", "3DO File {name} not found.", "error", "TSODescriptor: 3DO file name, shared flag 0",
        "A track object names a 3DO file that is not in the track's folder. The name is used as stored: on "
        "Linux its letter case must match the file on disk too.",
        "Put the 3DO file into the track's folder, or correct the object's file name in the track editor. Often "
        "the name differs in letter case, or the object is shared and belongs in ../shared/." },
    { "MP3004", "Shared 3DO File {name} not found.", "error", "TSODescriptor: 3DO file name, shared flag set",
        "A track object marked as shared names a 3DO file that is not in ../shared/, relative to the track. Names "
        "are used as stored: on Linux their letter case must match the file on disk too.",
        "Put the 3DO file into the shared folder beside the track's folder, or clear the object's shared flag. "
        "Often the name differs from the file on disk in letter case." },
    { "MP3005", "TSO ({name}) Report:", "error", "TSODescriptor: 3DO file name, shared flag 0",
        "The 3DO file of a track object was found and checked, and has findings of its own or does not load. "
        "The lines below the header are its report; a tab marks its root lines. In SARIF and GitHub's "
        "annotations it is a warning when its lines are all warnings.",
        "Look up each line below the header, and correct the object's 3DO file." },
    { "MP3006", "Shared TSO ({name}) Report:", "error", "TSODescriptor: 3DO file name, shared flag set",
        "The 3DO file of a shared track object was found in ../shared/ and checked, and has findings of its own "
        "or does not load. Its textures are looked for in ../shared/ too.",
        "Look up each line below the header, and correct the object's 3DO file." },
    { "MP3007", "Path file {name} for TSOReference not found.", "error", "TSOReferenceDescriptor: path name",
        "A placed track object that has a path (its without-path flag is 0) names a path file that is not in "
        "the track's folder.",
        "Put the path file into the track's folder, or rename it to match. Often the name differs in letter case." },
    { "MP3008", "Audio file {name} for TSOReference not found.", "error", "TSOReferenceDescriptor: audio file name",
        "A placed track object names an audio file that is not in the track's folder.",
        "Put the audio file into the track's folder, or correct its name. Often the name differs in letter case." },
    { "MP3009", "{name} is on disk as {spelling}; a case-sensitive system would not find it.", "warning",
        "TextureDescriptor: file name; TSODescriptor: 3DO file name; TSOReferenceDescriptor: path name, audio file name",
        "meshtool check and the page look for a referenced file as the game finds it on Windows: each part of the "
        "name whatever its letter case, with \\ and / both between folders. The file was found, but its name on disk "
        "differs from the stored name in letter case. Windows finds it; Linux and other systems that tell letter "
        "case apart do not, and meshprobe run there reports the file as missing. check --names exact reports it "
        "as missing too.",
        "Rename the file on disk to the stored name, or correct the stored name to the name on disk, so that the "
        "two agree on every system." },
    { "MP3101", "{descriptor} is not a valid 3DO root node.", "error", "the root node's type",
        "The root of an object file is a part that cannot stand alone (an appearance, geometry, texture, vertex "
        "or index list, or app node).",
        "Export the whole model, with a group, shape or switch at its root." },
    { "MP3102", "Root node:  {descriptor} does not have any visual geometry.", "note", "the root node's type",
        "The root of an object file is an Empty node or a Point Light: the object loads but shows nothing.",
        "Nothing to do when the object is meant to be invisible; otherwise export the model with its shapes." },

    // MP4xxx: consistency, as `meshtool validate` finds it.
    { "MP4000", "All nodes are consistent.", "note", "every object",
        "Every node's data agrees with itself.", "Nothing to do." },
    { "MP4001", "Node {index} ({descriptor}) is not consistent.", "warning", "the object at that table position",
        "The file loads, but the node's data contradicts itself: an index past the end of its vertex list, a count "
        "that differs from its array, a switch's values out of order, or a child of a kind its parent does not "
        "allow.",
        "Look at the node with `meshtool dump`, correct it in the modelling tool and export again." },

    // MP5xxx: running: opening, memory, writing, a changed file.
    { "MP5001", "Failed to open scene graph file.", "error", "the file checked",
        "The file could not be opened: it does not exist under that name, is not a regular file, or may not be "
        "read.",
        "Check the name, its letter case and the file's permissions." },
    { "MP5002", "The file changed after it was loaded.", "error", "the file checked",
        "Large arrays are read when they are needed; the file was changed or replaced in between, so its data "
        "can no longer be trusted.",
        "Check again once whatever writes the file has finished." },
    { "MP5003", "Not enough memory to load the file.", "error", "the file checked",
        "The file asks for more memory than the system gives.",
        "Check it on a machine with more free memory. Often a damaged count asks for far more than the file holds; "
        "the file's size tells which." },
    { "MP5004", "Error:  Report file name cannot be the same as the name of the file being inspected.", "error",
        "meshprobe's command line",
        "meshprobe's second argument names the file being inspected; writing the report would replace it.",
        "Name another file for the report." },
    { "MP5005", "Error:  Could not write report file {name}.", "error", "meshprobe's command line",
        "The report was printed, but its file could not be written.",
        "Check that the folder exists and may be written, and that the disk is not full." },
    { "MP5006", "Error:  Output file cannot be the same as the input file.", "error", "meshtool resave",
        "resave would write over the file it reads.", "Name another output file." },
    { "MP5007", "Could not open {name} for writing.", "error", "meshtool resave",
        "The output file could not be created or emptied.",
        "Check that the folder exists and may be written." },
    { "MP5008", "Could not write {name}.", "error", "meshtool resave",
        "Writing the output file failed part way; what is there is incomplete.",
        "Check for free disk space, and write the file again." },
    { "MP5009", "Attempted to write descriptor node as object or null node.", "error", "meshtool resave",
        "The scene graph in memory refers to a descriptor where an object belongs, so it cannot be written.",
        "Report this with the input file: a loaded file never leads here." },
    { "MP5010", "{message}", "error", "the file checked",
        "The load ended on a failure of the system that none of the other codes names; the message is the "
        "system's.",
        "Read the message; check again when the cause is gone." },
});

// `line` matched against a text with {name} marks, each standing for one or
// more characters.
bool matchesTemplate(std::string_view text, std::string_view line)
{
    const std::size_t open = text.find('{');
    if (open == std::string_view::npos)
        return text == line;
    const std::size_t close = text.find('}', open);
    const std::string_view before = text.substr(0, open);
    const std::string_view after = text.substr(close + 1);
    if (!line.starts_with(before) || line.size() <= before.size() + after.size())
        return false;
    // A mark is followed by fixed text up to the next mark: try every place it occurs.
    const std::string_view rest = line.substr(before.size());
    const std::size_t nextOpen = after.find('{');
    const std::string_view fixed = after.substr(0, nextOpen);
    if (fixed.empty())
        return nextOpen == std::string_view::npos;
    for (std::size_t at = rest.find(fixed, 1); at != std::string_view::npos; at = rest.find(fixed, at + 1)) {
        if (matchesTemplate(after, rest.substr(at)))
            return true;
    }
    return false;
}

std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    return line;
}

bool isCode(std::string_view word)
{
    return word.size() == 6 && word.starts_with("MP")
        && std::all_of(word.begin() + 2, word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A line as printed, without anything other than the message itself.
const MessageEntry* messageOfLine(std::string_view line)
{
    if (const MessageEntry* entry = messageByText(line))
        return entry;
    for (const MessageEntry& entry : kCatalogue) {
        const std::string_view text = entry.text;
        // A text that is a mark alone would match any line.
        const bool markOnly = text.front() == '{' && text.find('}') + 1 == text.size();
        if (!markOnly && text.find('{') != std::string_view::npos && matchesTemplate(text, line))
            return &entry;
    }
    return nullptr;
}

} // namespace

std::span<const MessageEntry> messageCatalogue()
{
    return kCatalogue;
}

const MessageEntry* messageByCode(std::string_view code)
{
    const auto found = std::find_if(kCatalogue.begin(), kCatalogue.end(),
        [&](const MessageEntry& entry) { return code == entry.code; });
    return found == kCatalogue.end() ? nullptr : &*found;
}

const MessageEntry* messageByText(std::string_view message)
{
    const auto found = std::find_if(kCatalogue.begin(), kCatalogue.end(),
        [&](const MessageEntry& entry) { return message == entry.text; });
    return found == kCatalogue.end() ? nullptr : &*found;
}

const MessageEntry* messageForLine(std::string_view line)
{
    line = trimmed(line);
    if (isCode(line))
        return messageByCode(line);
    // check's text form puts the code after the line: "  MIP File x.mip not found. [MP3001]".
    if (line.size() > 9 && line.ends_with(']') && line.substr(line.size() - 9, 3) == " [M") {
        if (const MessageEntry* entry = messageByCode(line.substr(line.size() - 7, 6)))
            return entry;
    }
    if (const MessageEntry* entry = messageOfLine(line))
        return entry;
    // check's verdict on a file without findings.
    if (line.ends_with(": no problems"))
        return messageByCode("MP3000");
    // resave prints its write errors after "Error:  ".
    if (line.starts_with("Error:  ")) {
        if (const MessageEntry* entry = messageOfLine(line.substr(8)))
            return entry;
    }
    // A location before the message: "FILE:OFFSET: in node 1 GroupDescriptor: MESSAGE".
    for (std::size_t at = line.find(": "); at != std::string_view::npos; at = line.find(": ", at + 1)) {
        if (const MessageEntry* entry = messageOfLine(line.substr(at + 2)))
            return entry;
    }
    return nullptr;
}

const char* codeOfError(std::string_view message)
{
    const MessageEntry* entry = messageByText(message);
    return entry ? entry->code : "MP5010";
}

} // namespace meshprobe
