/*
 * Holds the catalogue of meshprobe's messages and finds entries in it. The table lists each
 * message once, in code order, with its severity, the nodes and fields that raise it, an
 * explanation and a remedy. Lookups go by exact code, by exact text, or from a line as a user
 * pastes it, which is trimmed and then tried as a code, a message, a message behind a location and
 * a code inside other text. Texts may hold marks such as {name}: fillMarks puts values into them,
 * and matchesText recognises a line with the values in place. The table is constant, so pointers
 * and views into it stay valid for the whole run.
 */
#include "frontend/messages.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>

namespace meshprobe {

namespace {

// What to do is the same for most broken fields: the file as a whole is not
// what an exporter for this format writes.
constexpr const char* kReexport = "Re-export the file from its source. Often the file was written by an exporter "
                                  "for another version of the format, or changed by hand or by another tool; "
                                  "compare it with a copy that loads.";
// Used by MP1001 alone, where the input ends before a field is complete. The offset reported there
// is the size of the file, so comparing sizes is the first thing to try: a file shorter than its
// source explains the error at once.
constexpr const char* kCutShort = "Copy or export the file again and compare its size with the original. Often "
                                  "a download or copy was cut short.";
// Goes with the messages that compare a count with a fixed limit before the size word or the
// elements are read. The limits follow from 32-bit sizes: 1073741823 references of 4 bytes take
// 4294967292 bytes, which a word still holds, while one more would need 4294967296, which it does
// not. A count past the limit therefore points to a wrong position or length earlier in the file,
// hence the advice about an earlier field.
constexpr const char* kCount = "Re-export the file. A count this large cannot describe data that fits in a file; "
                               "often the bytes at the offset are not a count at all, because an earlier field "
                               "was written with another length.";
// Goes with references that were read correctly but name a node of a type not allowed in that
// place, or null where null is refused. The place is in the location of the message, so the remedy
// sends the reader there and not to the byte offset. A reference that does not resolve in the node
// table at all belongs with the next remedy.
constexpr const char* kChild = "Re-export the file, and check in the modelling tool that the node named in the "
                               "location holds children of the kinds allowed here.";
// Shared by MP1002 to MP1009, the faults of headers and of indices into the node table. One wrong
// index shifts what later indices mean, so no single field can be named for correction by hand,
// and the advice concerns the file as a whole.
constexpr const char* kTable = "Re-export the file. The node references of the file do not hold together: the "
                               "file is damaged, or was not written by an exporter for this format.";
// Goes with size words that do not fit their array. For a plain vertex list of 4 vertices a
// position array may have the size 0 or 32, so 24 is refused. Some tests round down and let a few
// more bytes pass: with 3 children a Group takes sizes from 12 to 14. Each entry's explanation
// gives its own rule, so this remedy stays general.
constexpr const char* kSize = "Re-export the file. The size in bytes before an array must agree with the count "
                              "before it; when it does not, the array was written for another layout.";
// Goes with the MP4xxx findings that a loaded file can really have: values out of range, out of
// order, or indices past their bound. The graph exists by then, so its node table and tree can be
// listed by dump and the node looked up by its number. A new consistency message takes this remedy
// only if loading lets the condition through.
constexpr const char* kFixNode = "Look at the node with `meshtool dump`, correct the field in the modelling tool and "
                                  "export again.";
// Goes with the MP4xxx findings that the loader already refuses with an MP2xxx error, such as a
// Group without children (MP2014 when loading, MP4014 here). Re-exporting a file would not help,
// as no file that loads leads to them. The remedy depends on the loader's tests: if one of those
// is relaxed, the entries that use this text need another remedy.
constexpr const char* kMemory = "Loading refuses this form, so the graph was built or changed in memory: correct "
                                "the program that made it.";
// Goes with things that are missing or too few: a count of 0, a tri strip of 1 or 2 indices
// (MP2037), a segment with fewer than 2 X Sections (MP2082), an empty name. It serves both loading
// errors and consistency warnings. Texture and track object names refused for their length have
// remedies of their own, which say what to enter.
constexpr const char* kEmpty = "Give the node what it needs in the modelling tool, or remove it, and export again.";

// Code order; a new message takes the next free code of its family. A C array
// rather than std::array: the lists of places are kept alive only by being
// initialised in place.
constexpr MessageEntry kCatalogue[] = {
    // MP1xxx: the container and the reader.
    { "MP1001", "Unexpected end of file.", Severity::Error, { { anyNode, "the field being read" } },
        "Every field is read only when the bytes it needs are left: 4 for a word, for a name or an array the length "
        "its count or size word gives. Here fewer bytes are left than the field needs: the file ends inside the "
        "node being read, or before the root reference when it holds fewer than 4 bytes. The byte offset is the "
        "size of the file.", kCutShort },
    { "MP1002", "Header validation check failed.", Severity::Error, { { anyNode, "the header's word after the descriptor" } },
        "A new object's header holds its descriptor index (and a new descriptor's name), then a check word, then "
        "the object's name. The check word must be 1; here it is not.", kTable },
    { "MP1003", "Object index is greater than the number of ndoes read plus 1.", Severity::Error,
        { { anyNode, "the object index of a node reference" } },
        "A node reference is an index into the node table. It is compared with the number of entries read so far "
        "and may be at most that number: 0 for null, an entry read before, or the next free position, where a new "
        "object follows. This index is larger; an index with the top bit set counts as larger, never as negative.",
        kTable },
    { "MP1004", "Object index references a node that is still being read.", Severity::Error,
        { { anyNode, "the object index of a node reference" } },
        "A node reference must name a complete node. This one names the entry kept for an object whose body is "
        "still being read: the node itself or a node that contains it, so the scene graph would be a loop.", kTable },
    { "MP1005", "Reference to object node references descriptor node", Severity::Error,
        { { anyNode, "the object index of a node reference" } },
        "A node reference must name an object, or be 0 for null. This index names an entry of the node table that "
        "holds a descriptor.", kTable },
    { "MP1006", "Objects are nested too deeply.", Severity::Error, { { anyNode, "a node reference" } },
        "Each new object read inside another's body is one level deeper. The depth is compared with 1024 levels, "
        "and a new object below them is refused; real files nest a few dozen.", kTable },
    { "MP1007", "Descriptor index references a null descriptor or is negative.", Severity::Error,
        { { anyNode, "the descriptor index in an object's header" } },
        "A new object's descriptor index names the node table's entry of its type and must not be 0; it is 0. An "
        "index with the top bit set is not taken as negative: it gives MP1008.", kTable },
    { "MP1008", "Descriptor index is greater than the number of nodes read plus 1.", Severity::Error,
        { { anyNode, "the descriptor index in an object's header" } },
        "A new object's descriptor index is compared with the node table: it must name a descriptor read before, or "
        "be the position right after the object, where a new descriptor's name follows. This index is larger.",
        kTable },
    { "MP1009", "Reference to descriptor node references object node", Severity::Error,
        { { anyNode, "the descriptor index in an object's header" } },
        "A descriptor index below the position right after the object must name a descriptor entry of the node "
        "table. This one names an object, or the object's own entry, still being read.", kTable },
    { "MP1010", "Descriptor string length is invalid.", Severity::Error,
        { { anyNode, "the length of a new descriptor's name" } },
        "The length before a new descriptor's name counts its letters and the zero byte after them. It must be the "
        "length of one of the format's node type names plus 1 (16 for \"GroupDescriptor\"); this length is none of "
        "them. A name of a permitted length that the format does not know is no error: its object is kept without a "
        "body.", kReexport },

    // MP2xxx: node bodies, by node type.
    { "MP2001", "Geometry version not 1.", Severity::Error, { { "GeometryDescriptor", "version" } },
        "The first word of a Geometry body, its version, must be 1; it is not.", kReexport },
    { "MP2002", "Vertex list is not a valid vertex list.", Severity::Error, { { "GeometryDescriptor", "vertex list" } },
        "A Geometry's first reference, after its version, must name a plain or a region-morph vertex list. It names "
        "another node type, or null.", kChild },
    { "MP2003", "Index list is not a valid index list.", Severity::Error, { { "GeometryDescriptor", "index list" } },
        "A Geometry's second reference must name a tri list or a tri strip. It names another node type, or null.",
        kChild },
    { "MP2004", "Shape version not 1.", Severity::Error, { { "ShapeDescriptor", "version" } },
        "The first word of a Shape body, its version, must be 1; it is not.", kReexport },
    { "MP2005", "Expected 1 after the version", Severity::Error, { { "ShapeDescriptor", "the word after the version" } },
        "The word after a Shape's version must be 1; it is not.", kReexport },
    { "MP2006", "Expected appearance node.", Severity::Error, { { "ShapeDescriptor", "appearance" } },
        "A Shape's first reference must name an Appearance node. It names another node type, or null, which a Shape "
        "does not accept.", kChild },
    { "MP2007", "Expected geometry node.", Severity::Error, { { "ShapeDescriptor", "geometry" } },
        "A Shape's second reference must name a Geometry node. It names another node type, or null.", kChild },
    { "MP2008", "Portal version not 1.", Severity::Error, { { "PortalDescriptor", "version" } },
        "The first word of a Portal body, its version, must be 1; it is not.", kReexport },
    { "MP2009", "Expected 1 after version.", Severity::Error,
        { { "PortalDescriptor", "the word after the version" },
          { "PlainVertexListDescriptor", "the word after the version" },
          { "RegionMorphVertexListDescriptor", "the word after the version" } },
        "The word after the version of a Portal, and of a vertex list (plain or region-morph), must be 1; it is not.",
        kReexport },
    { "MP2010", "Portal child must be a plain vertex list.", Severity::Error, { { "PortalDescriptor", "vertex list" } },
        "A Portal's reference must name a plain vertex list. It names a region-morph vertex list, another node "
        "type, or null.", kChild },
    { "MP2011", "Point light version must be 1.", Severity::Error, { { "PointLightDescriptor", "version" } },
        "The first word of a Point Light body, its version, must be 1; it is not.", kReexport },
    { "MP2012", "Expected 3 after version.", Severity::Error, { { "PointLightDescriptor", "the word after the version" } },
        "The word after a Point Light's version must be 3; it is not.", kReexport },
    { "MP2013", "Group version not 1 or expected 1 after bounding box.", Severity::Error,
        { { "GroupDescriptor", "version, the word after the bounding box" } },
        "After reading its bounding box a Group tests two words: the word after the box must be 1, and its version "
        "must be 1. One of them is not.", kReexport },
    { "MP2014", "Expected at least 1 child in group.", Severity::Error, { { "GroupDescriptor", "child count" } },
        "A Group's child count must not be 0; it is 0.", kEmpty },
    { "MP2015", "Too many children.", Severity::Error,
        { { "GroupDescriptor", "child count" }, { "LodSwitchDescriptor", "child count" },
          { "StateSwitchDescriptor", "child count" } },
        "The child count is compared with the most children the node's arrays can describe: 1073741823 (0x3FFFFFFF) "
        "for a Group, 536870911 (0x1FFFFFFF) for a LOD or State Switch, whose distances and values take 8 bytes "
        "each. This count is larger.", kCount },
    { "MP2016", "Size of array of child list pointers is not a multiple of 4 bytes.", Severity::Error,
        { { "GroupDescriptor", "size of the child array" } },
        "A Group's size word is divided by its child count, rounded down, and the result must be 4, a child "
        "reference taking 4 bytes: sizes from 4 times the count up to 5 times the count less 1 pass, multiples of 4 "
        "or not. This size is smaller, or larger.", kSize },
    { "MP2017", "Child node type is not allowed.", Severity::Error,
        { { "GroupDescriptor", "children" }, { "TransformDescriptor", "child" }, { "BillboardDescriptor", "child" },
          { "AnimatedTransformDescriptor", "child" }, { "SelfLightingDescriptor", "child" } },
        "Each child of a Group, and the one child of a Transform, Billboard, Animated Transform or Self Lighting "
        "node, must be of a type that can stand in a model's tree: a group, transform, billboard, animated "
        "transform, switch, app node, empty, point light, portal, shape or self-lighting node. This child is of "
        "another type (geometry, an appearance, a texture, a list, a track type, or a descriptor name the format "
        "does not know), or null.", kChild },
    { "MP2018", "App node version not 1 or expected 1 after bounding box.", Severity::Error,
        { { "AppNodeDescriptor", "version, the word after the bounding box" } },
        "After reading its bounding box an App Node tests two words: the word after the box must be 1, and its "
        "version must be 1. One of them is not.", kReexport },
    { "MP2019", "Expected 1 followed by 1 after bounding box.", Severity::Error,
        { { "AppNodeDescriptor", "the second word after the bounding box" } },
        "After its bounding box an App Node holds the word 1 (tested with its version, MP2018) and then a second "
        "word, which must be 1 as well; the second is not.", kReexport },
    { "MP2020", "Transform version not 1 or expected 1 after bounding box.", Severity::Error,
        { { "TransformDescriptor", "version, the word after the bounding box" },
          { "AnimatedTransformDescriptor", "version, the word after the bounding box" } },
        "After reading its bounding box a Transform tests two words: the word after the box must be 1, and its "
        "version must be 1. One of them is not. An Animated Transform begins with a Transform's body and reports "
        "these two words with this message too.", kReexport },
    { "MP2021", "Billboard version not 1 or expected 1 after bounding box.", Severity::Error,
        { { "BillboardDescriptor", "version, the word after the bounding box" } },
        "After reading its bounding box a Billboard tests two words: the word after the box must be 1, and its "
        "version must be 1. One of them is not.", kReexport },
    { "MP2022", "Expected 1 after child node.", Severity::Error,
        { { "AnimatedTransformDescriptor", "the word after the child" } },
        "After its Transform part, which ends with its child, an Animated Transform holds a word that must be 1; it "
        "is not.", kReexport },
    { "MP2023", "Frame count is 0.", Severity::Error, { { "AnimatedTransformDescriptor", "frame count" } },
        "An Animated Transform's frame count must not be 0; it is 0.", kEmpty },
    { "MP2024", "Too many frames.", Severity::Error, { { "AnimatedTransformDescriptor", "frame count" } },
        "The frame count is compared with 134217727 (0x7FFFFFF), the most frames of 32 bytes a size word can "
        "describe. This count is larger.", kCount },
    { "MP2025", "Insufficient bytes allocated to the frame list.", Severity::Error,
        { { "AnimatedTransformDescriptor", "size of the frame list" } },
        "The frame list's size word is divided by 32, a frame's bytes, rounded down, and must equal the frame "
        "count: sizes from 32 times the count up to 31 bytes more pass, and only the counted frames are read. This "
        "size is smaller, or larger by 32 bytes or more.", kSize },
    { "MP2026", "Self lighting version not 1 or expected 1 after bounding box.", Severity::Error,
        { { "SelfLightingDescriptor", "version, the word after the bounding box" } },
        "After reading its bounding box a Self Lighting node tests two words: the word after the box must be 1, and "
        "its version must be 1. One of them is not.", kReexport },
    { "MP2027", "Expected 1 before bounding box.", Severity::Error,
        { { "GroupDescriptor", "the word before the bounding box" },
          { "AppNodeDescriptor", "the word before the bounding box" },
          { "TransformDescriptor", "the word before the bounding box" },
          { "BillboardDescriptor", "the word before the bounding box" },
          { "AnimatedTransformDescriptor", "the word before the bounding box" },
          { "SelfLightingDescriptor", "the word before the bounding box" },
          { "LodSwitchDescriptor", "the word before the bounding box" },
          { "StateSwitchDescriptor", "the word before the bounding box" } },
        "The nodes with a bounding box (groups, app nodes, transforms, billboards, animated transforms, "
        "self-lighting nodes and both switches) hold a word between their version and the box, which must be 1; it "
        "is not. It is tested before the version, so a wrong version is reported only once this word is right.",
        kReexport },
    { "MP2028", "Must have at least one index.", Severity::Error,
        { { "TriListDescriptor", "index count" }, { "TriStripDescriptor", "index count" },
          { "PortalDescriptor", "index count" } },
        "The count of an index list, a tri list's, a tri strip's or a Portal's, must not be 0; it is 0.", kEmpty },
    { "MP2029", "Too many indices.", Severity::Error,
        { { "TriListDescriptor", "index count" }, { "TriStripDescriptor", "index count" },
          { "PortalDescriptor", "index count" } },
        "The count of an index list (a tri list's, a tri strip's or a Portal's) is compared with 1073741823 "
        "(0x3FFFFFFF), the most indices of 4 bytes a size word can describe. This count is larger.", kCount },
    { "MP2030", "Size of index array in bytes is not a multiple of 4.", Severity::Error,
        { { "TriListDescriptor", "size of the index array" }, { "TriStripDescriptor", "size of the index array" },
          { "PortalDescriptor", "size of the index array" },
          { "RegionMorphVertexListDescriptor", "size of a region's index array" } },
        "The size word of an index array, of a tri list, tri strip or Portal or of a region of a region-morph "
        "vertex list, must be a multiple of 4, an index taking 4 bytes; it is not. For a region this is the only "
        "test of the size; the others must also be 4 times their count (MP2031).", kSize },
    { "MP2031", "Size of index array in bytes is not 4 times the index count.", Severity::Error,
        { { "TriListDescriptor", "size of the index array" }, { "TriStripDescriptor", "size of the index array" },
          { "PortalDescriptor", "size of the index array" } },
        "The size word of a tri list's, tri strip's or Portal's index list is divided by 4 and must equal the index "
        "count before it: as it is a multiple of 4 (MP2030), it must be exactly 4 times the count. It is not.",
        kSize },
    { "MP2032", "Tri list version must be 1.", Severity::Error,
        { { "TriListDescriptor", "version" }, { "TriStripDescriptor", "version" } },
        "The first word of a tri list body, its version, must be 1, and so must a tri strip's, which has no message "
        "of its own. It is not.", kReexport },
    { "MP2033", "Expected 0 and 1 in that order after version.", Severity::Error,
        { { "TriListDescriptor", "the two words after the version" } },
        "A tri list holds two words after its version. Both are read, then the first must be 0 and the second 1; "
        "they are not.", kReexport },
    { "MP2034", "Indices must be a multiple of 3.", Severity::Error, { { "TriListDescriptor", "index count" } },
        "Once its index list is read, a tri list's index count is divided by 3 and must leave no remainder, as each "
        "triangle takes three indices. It leaves one.", kReexport },
    { "MP2035", "Child must be a tri list, tri strip, or null node.", Severity::Error, { { "TriStripDescriptor", "child" } },
        "A tri strip's reference, after its version, must name a tri list, another tri strip, or null. It names "
        "another node type.", kChild },
    { "MP2036", "Expected 1 after the child.", Severity::Error, { { "TriStripDescriptor", "the word after the child" } },
        "The word after a tri strip's child must be 1; it is not.", kReexport },
    { "MP2037", "Must have at least 3 indices.", Severity::Error, { { "TriStripDescriptor", "index count" } },
        "Once its index list has passed its own tests, a tri strip's index count is compared with 3, one triangle, "
        "and must be 3 or more. It is 1 or 2.", kEmpty },
    { "MP2038", "Vertex array size 8 times the number of vertices.", Severity::Error,
        { { "PlainVertexListDescriptor", "size of a position, normal or channel array" },
          { "RegionMorphVertexListDescriptor", "size of a position, normal or channel array, its own or a region's" } },
        "Each position, normal and channel array starts with its size word, which must be 0 (the array is absent) "
        "or exactly 8 times the vertex count before it, a value taking 8 bytes; a region's arrays use the region's "
        "own count. This size is neither; with a vertex count of 0 every size but 0 fails.", kSize },
    { "MP2039", "Too many vertices.", Severity::Error,
        { { "PlainVertexListDescriptor", "vertex count" },
          { "RegionMorphVertexListDescriptor", "vertex count, its own or a region's" } },
        "A vertex count, of a vertex list or of a region of a region-morph list, is compared with 536870911 "
        "(0x1FFFFFFF), the most values of 8 bytes a size word can describe. This count is larger.", kCount },
    { "MP2040", "Expected 0 between position and normal arrays.", Severity::Error,
        { { "PlainVertexListDescriptor", "the word between positions and normals" },
          { "RegionMorphVertexListDescriptor", "the word between positions and normals, its own or a region's" } },
        "After its three position arrays a vertex block, of a vertex list or of a region, holds a word that must be "
        "0 before its normal arrays; it is not.", kReexport },
    { "MP2041", "Expected 8 after region name.", Severity::Error,
        { { "RegionMorphVertexListDescriptor", "a region's word after its name" } },
        "Each region of a region-morph vertex list holds a word after its name that must be 8. It is tested once "
        "the word after it has been read too; it is not 8.", kReexport },
    { "MP2042", "Expected 0 after normals.", Severity::Error,
        { { "RegionMorphVertexListDescriptor", "a region's word after its normals" } },
        "Each region of a region-morph vertex list holds a word after its normal arrays that must be 0; it is not.",
        kReexport },
    { "MP2043", "Vertex list version is not 1.", Severity::Error,
        { { "PlainVertexListDescriptor", "version" }, { "RegionMorphVertexListDescriptor", "version" } },
        "The first word of a vertex list body, plain or region-morph, its version, must be 1; it is not.",
        kReexport },
    { "MP2044", "Expected 3 after normals.", Severity::Error,
        { { "PlainVertexListDescriptor", "the word after the normals" } },
        "After its normal arrays a plain vertex list holds a word that must be 3; it is not.", kReexport },
    { "MP2045", "Expected 0 and 3 in that order after normals.", Severity::Error,
        { { "RegionMorphVertexListDescriptor", "the two words after the normals" } },
        "After its normal arrays a region-morph vertex list holds two words. Both are read, then the first must be "
        "0 and the second 3; they are not.", kReexport },
    { "MP2046", "Expected at least 1 region.", Severity::Error, { { "RegionMorphVertexListDescriptor", "region count" } },
        "A region-morph vertex list's region count must not be 0; it is 0.", kEmpty },
    { "MP2047", "Coord size must be 32 or 0.", Severity::Error,
        { { "TextureCoordsDescriptor", "U size of a coordinate set" } },
        "Each of the two coordinate sets of a Texture Coords node starts with the size of its U coordinates, which "
        "must be 32 (four values of 8 bytes: the set is present) or 0 (absent). It is neither.", kSize },
    { "MP2048", "U and V coord sizes must match.", Severity::Error,
        { { "TextureCoordsDescriptor", "V size of a coordinate set" } },
        "The size of a set's V coordinates is compared with its U size and must equal it: 32 after 32, 0 after 0. "
        "It differs.", kSize },
    { "MP2049", "Texture version is not 2.", Severity::Error, { { "TextureDescriptor", "version" } },
        "The first word of a Texture body, its version, must be 2; it is not.", kReexport },
    { "MP2050", "Length of path string is invalid.", Severity::Error, { { "TextureDescriptor", "length of the file name" } },
        "The length word before a texture's file name counts the name and the zero byte after it, and must be 2 or "
        "more; 0 or 1 leaves no room for a name. Only the length is tested: a name whose first byte is zero passes "
        "here, and meshtool validate reports its node (MP4001).",
        "Give the texture a file name in the modelling tool and export again." },
    { "MP2051", "Appearance version is not 2.", Severity::Error, { { "AppearanceDescriptor", "version" } },
        "The first word of an Appearance body, its version, must be 2; it is not.", kReexport },
    { "MP2052", "Diffuse texture is not a texture node.", Severity::Error, { { "AppearanceDescriptor", "diffuse texture" } },
        "An Appearance holds seven texture slots, each a reference that must name a Texture node or be null, tested "
        "as it is read. Its first slot (the diffuse texture) names another node type.", kChild },
    { "MP2053", "Unknown texture 1 is not a texture node.", Severity::Error,
        { { "AppearanceDescriptor", "second texture slot" } },
        "An Appearance holds seven texture slots, each a reference that must name a Texture node or be null, tested "
        "as it is read. Its second slot names another node type.", kChild },
    { "MP2054", "Light map texture is not a texture node.", Severity::Error, { { "AppearanceDescriptor", "light map" } },
        "An Appearance holds seven texture slots, each a reference that must name a Texture node or be null, tested "
        "as it is read. Its third slot (the light map) names another node type.", kChild },
    { "MP2055", "Shineness map texture is not a texture node.", Severity::Error,
        { { "AppearanceDescriptor", "shininess map" } },
        "An Appearance holds seven texture slots, each a reference that must name a Texture node or be null, tested "
        "as it is read. Its fourth slot (the shininess map) names another node type.", kChild },
    { "MP2056", "Environment map texture is not a texture node.", Severity::Error,
        { { "AppearanceDescriptor", "environment map" } },
        "An Appearance holds seven texture slots, each a reference that must name a Texture node or be null, tested "
        "as it is read. Its fifth slot (the environment map) names another node type.", kChild },
    { "MP2057", "Mask texture is not a texture node.", Severity::Error, { { "AppearanceDescriptor", "mask" } },
        "An Appearance holds seven texture slots, each a reference that must name a Texture node or be null, tested "
        "as it is read. Its sixth slot (the mask) names another node type.", kChild },
    { "MP2058", "Unknown texture 2 is not a texture node.", Severity::Error,
        { { "AppearanceDescriptor", "seventh texture slot" } },
        "An Appearance holds seven texture slots, each a reference that must name a Texture node or be null, tested "
        "as it is read. Its seventh slot names another node type.", kChild },
    { "MP2059", "Texture coords version must be 1.", Severity::Error, { { "TextureCoordsDescriptor", "version" } },
        "The first word of a Texture Coords node body, its version, must be 1; it is not.", kReexport },
    { "MP2060", "Expected 4 and 3 in that order after version.", Severity::Error,
        { { "TextureCoordsDescriptor", "the two words after the version" } },
        "A Texture Coords node holds two words after its version. Both are read, then the first must be 4 and the "
        "second 3; they are not.", kReexport },
    { "MP2061", "Lod Switch version must be 1.", Severity::Error, { { "LodSwitchDescriptor", "version" } },
        "A LOD Switch tests its version after reading its bounding box; the version must be 1, and it is not.",
        kReexport },
    { "MP2062", "Expected 2 after bounding box.", Severity::Error,
        { { "LodSwitchDescriptor", "the word after the bounding box" },
          { "StateSwitchDescriptor", "the word after the bounding box" } },
        "The word after a switch's bounding box must be 2 (the other nodes with a box hold 1 there); it is not.",
        kReexport },
    { "MP2063", "Lod switch requires at least one child.", Severity::Error, { { "LodSwitchDescriptor", "child count" } },
        "A LOD Switch's child count, its number of levels, must not be 0; it is 0.", kEmpty },
    { "MP2064", "Size of distance array in bytes must be a multiple of 8.", Severity::Error,
        { { "LodSwitchDescriptor", "size of the distance array" } },
        "The size word of a LOD Switch's distances must be a multiple of 8, a distance taking 8 bytes; it is not.",
        kSize },
    { "MP2065", "Size of distance array in bytes must be 8 times the number of children.", Severity::Error,
        { { "LodSwitchDescriptor", "size of the distance array" } },
        "The size of a LOD Switch's distances is divided by 8 and must equal its child count, one distance for each "
        "level. It does not.", kSize },
    { "MP2066", "The distance at index 0 must be 0.0.", Severity::Error, { { "LodSwitchDescriptor", "first distance" } },
        "The first distance of a LOD Switch is compared with 0.0 and must equal it (-0.0 passes, a NaN does not): "
        "the first level starts at the viewer. It does not.", "Set the first LOD distance to 0 and export again." },
    { "MP2067", "Distances at each successive LoD must be greater than the previous distance.", Severity::Error,
        { { "LodSwitchDescriptor", "distances" } },
        "Each distance after the first is compared with the one before and must be greater, so two levels at the "
        "same distance, or in the wrong order, are refused; a NaN on either side passes.",
        "Order the levels of detail by distance, each farther than the one before, and export again." },
    { "MP2068", "Size of child array in bytes must be a multiple of 4.", Severity::Error,
        { { "LodSwitchDescriptor", "size of the child array" },
          { "StateSwitchDescriptor", "size of the child array" } },
        "The size word of a switch's child array must be a multiple of 4, a child reference taking 4 bytes; it is "
        "not.", kSize },
    { "MP2069", "Size of child array in bytes must be 4 times the number of children.", Severity::Error,
        { { "LodSwitchDescriptor", "size of the child array" } },
        "The size of a LOD Switch's child array is divided by 4 and must equal its child count. It does not.",
        kSize },
    { "MP2070", "Child node is not a valid container child.", Severity::Error,
        { { "LodSwitchDescriptor", "children" }, { "StateSwitchDescriptor", "children" } },
        "Each child of a LOD or State Switch must be of a type that can stand in a model's tree: a group, "
        "transform, billboard, animated transform, switch, app node, empty, point light, portal, shape or "
        "self-lighting node. This child is of another type, or null.", kChild },
    { "MP2071", "State switch version must be 1.", Severity::Error, { { "StateSwitchDescriptor", "version" } },
        "A State Switch tests its version after reading its bounding box; the version must be 1, and it is not.",
        kReexport },
    { "MP2072", "Expected 0 after variable name.", Severity::Error,
        { { "StateSwitchDescriptor", "the byte after the variable name" } },
        "After its variable name, a length and that many bytes, a State Switch holds one byte that must be 0; it is "
        "not.", kReexport },
    { "MP2073", "State switch requires at least one child.", Severity::Error, { { "StateSwitchDescriptor", "child count" } },
        "A State Switch's child count must not be 0; it is 0.", kEmpty },
    { "MP2074", "Size of value array in bytes must be a multiple of 8.", Severity::Error,
        { { "StateSwitchDescriptor", "size of the value array" } },
        "The size word of a State Switch's values must be a multiple of 8, a value taking 8 bytes; it is not.",
        kSize },
    { "MP2075", "Size of value array in bytes must by 8 times the child count plus 1.", Severity::Error,
        { { "StateSwitchDescriptor", "size of the value array" } },
        "The size of a State Switch's values is divided by 8 and must equal its child count plus 1: a State Switch "
        "holds one value more than it has children. It does not.", kSize },
    { "MP2076", "Size of child array in bytes must be 4 times the child count.", Severity::Error,
        { { "StateSwitchDescriptor", "size of the child array" } },
        "The size of a State Switch's child array is divided by 4 and must equal its child count. It does not.",
        kSize },
    { "MP2077", "Expected appearance or null node.", Severity::Error,
        { { "F_SectionDescriptor", "appearance" }, { "W_SectionDescriptor", "a wall texture's appearance" } },
        "The appearance reference of an F Section, and that of each wall texture of a W Section, must name an "
        "Appearance node or be null. It names another node type.", kChild },
    { "MP2078", "X Section version must be 3.", Severity::Error, { { "X_SectionDescriptor", "version" } },
        "The first word of an X Section body, its version, must be 3; it is not.", kReexport },
    { "MP2079", "F Section version must be 5.", Severity::Error, { { "F_SectionDescriptor", "version" } },
        "The first word of an F Section body, its version, must be 5; it is not.", kReexport },
    { "MP2080", "Expected texture coords node.", Severity::Error, { { "F_SectionDescriptor", "texture coordinates" } },
        "When an F Section's appearance has a diffuse or a light-map texture, a texture coordinates reference "
        "follows it, which must name a Texture Coords node or be null. It names another node type.", kChild },
    { "MP2081", "Segment version must be 2.", Severity::Error, { { "SegmentDescriptor", "version" } },
        "The first word of a Segment body, its version, must be 2; it is not.", kReexport },
    { "MP2082", "Must have at least 2 X Sections.", Severity::Error, { { "SegmentDescriptor", "X Section count" } },
        "A segment's X Section count is compared with 2 and must be 2 or more: a segment lies between X Sections. "
        "It is 0 or 1.", kEmpty },
    { "MP2083", "Too many X Sections", Severity::Error, { { "SegmentDescriptor", "X Section count" } },
        "A segment's X Section count is compared with 1073741823 (0x3FFFFFFF) and must be below it. This count is "
        "not.", kCount },
    { "MP2084", "Size of X Section pointer array in bytes must be a multiple of 4.", Severity::Error,
        { { "SegmentDescriptor", "size of the X Section array" } },
        "The size word of a segment's X Section list must be a multiple of 4, a reference taking 4 bytes; it is not.",
        kSize },
    { "MP2085", "Size of X Section pointer array in bytes must be 4 times the number of X Sections.", Severity::Error,
        { { "SegmentDescriptor", "size of the X Section array" } },
        "The size of a segment's X Section list is divided by 4 and must equal the X Section count: exactly 4 bytes "
        "a reference, where a track's lists let a few more pass. It does not.", kSize },
    { "MP2086", "Expected X Section.", Severity::Error, { { "SegmentDescriptor", "X Sections" } },
        "Each reference of a segment's X Section list must name an X Section node; another node type, or null, is "
        "refused.", kChild },
    { "MP2087", "Too many F Sections", Severity::Error, { { "SegmentDescriptor", "F Section count" } },
        "A segment's F Section count is compared with 1073741823 (0x3FFFFFFF) and must be below it; 0 is allowed, "
        "and then no size word or list follows, but the count is tested first. This count is not.", kCount },
    { "MP2088", "Size of F Section pointer array in bytes must be a multiple of 4.", Severity::Error,
        { { "SegmentDescriptor", "size of the F Section array" } },
        "The size word of a segment's F Section list must be a multiple of 4, a reference taking 4 bytes; it is not.",
        kSize },
    { "MP2089", "Size of F Section pointer array in bytes must be 4 times the number of F Sections.", Severity::Error,
        { { "SegmentDescriptor", "size of the F Section array" } },
        "The size of a segment's F Section list is divided by 4 and must equal the F Section count: exactly 4 bytes "
        "a reference, where a track's lists let a few more pass. It does not.", kSize },
    { "MP2090", "Expected F Section.", Severity::Error, { { "SegmentDescriptor", "F Sections" } },
        "Each reference of a segment's F Section list must name an F Section node; another node type, or null, is "
        "refused.", kChild },
    { "MP2091", "Too many W Sections", Severity::Error, { { "SegmentDescriptor", "W Section count" } },
        "A segment's W Section count is compared with 1073741823 (0x3FFFFFFF) and must be below it; 0 is allowed, "
        "and then no size word or list follows, but the count is tested first. This count is not.", kCount },
    { "MP2092", "Size of W Section pointer array in bytes must be a multiple of 4.", Severity::Error,
        { { "SegmentDescriptor", "size of the W Section array" } },
        "The size word of a segment's W Section list must be a multiple of 4, a reference taking 4 bytes; it is not.",
        kSize },
    { "MP2093", "Size of W Section pointer array in bytes must be 4 times the number of W Sections.", Severity::Error,
        { { "SegmentDescriptor", "size of the W Section array" } },
        "The size of a segment's W Section list is divided by 4 and must equal the W Section count: exactly 4 bytes "
        "a reference, where a track's lists let a few more pass. It does not.", kSize },
    { "MP2094", "Expected W Section.", Severity::Error, { { "SegmentDescriptor", "W Sections" } },
        "Each reference of a segment's W Section list must name a W Section node; another node type, or null, is "
        "refused.", kChild },
    { "MP2095", "Too many BM Sections", Severity::Error, { { "SegmentDescriptor", "BM Section count" } },
        "A segment's BM Section count (0 is allowed, and then nothing more of them follows) is compared with "
        "357913941 (0x15555555), the most records of 12 bytes a size word can describe, and must be below it. This "
        "count is not.", kCount },
    { "MP2096", "Size of BM Section pointer array in bytes must be a multiple of 12.", Severity::Error,
        { { "SegmentDescriptor", "size of the BM Section array" } },
        "The size word of a segment's BM Sections must be a multiple of 12, a record taking 12 bytes; it is not.",
        kSize },
    { "MP2097", "Size of BM Section pointer array in bytes must be 12 times the number of BM Sections.", Severity::Error,
        { { "SegmentDescriptor", "size of the BM Section array" } },
        "The size of a segment's BM Sections is divided by 12 and must equal their count. It does not.", kSize },
    { "MP2098", "Too many BS Sections", Severity::Error, { { "SegmentDescriptor", "BS Section count" } },
        "A segment's BS Section count (0 is allowed, and then nothing more of them follows) is compared with "
        "268435455 (0x0FFFFFFF), the most records of 16 bytes a size word can describe, and must be below it. This "
        "count is not.", kCount },
    { "MP2099", "Size of BS Section pointer array in bytes must be a multiple of 16.", Severity::Error,
        { { "SegmentDescriptor", "size of the BS Section array" } },
        "The size word of a segment's BS Sections must be a multiple of 16, a record taking 16 bytes; it is not.",
        kSize },
    { "MP2100", "Size of BS Section pointer array in bytes must be 16 times the number of BS Sections.", Severity::Error,
        { { "SegmentDescriptor", "size of the BS Section array" } },
        "The size of a segment's BS Sections is divided by 16 and must equal their count. It does not.", kSize },
    { "MP2101", "Expected texture coords.", Severity::Error,
        { { "W_SectionDescriptor", "a wall texture's texture coordinates" } },
        "When a wall texture's appearance has a diffuse or a light-map texture, a texture coordinates reference "
        "follows it, which must name a Texture Coords node; unlike an F Section's, it may not be null. It names "
        "another node type, or null.", kChild },
    { "MP2102", "W Section version must be 7.", Severity::Error, { { "W_SectionDescriptor", "version" } },
        "The first word of a W Section body, its version, must be 7; it is not.", kReexport },
    { "MP2103", "Expected -1 after vertical and curved flags.", Severity::Error,
        { { "W_SectionDescriptor", "the value after the curved flag" } },
        "When a W Section's curved flag is not 0, a single-precision value follows the flags, which must be exactly "
        "-1.0 (the bytes 00 00 80 BF). It is another value, or a NaN.", kReexport },
    { "MP2104", "W Sections require at least 1 texture segment.", Severity::Error,
        { { "W_SectionDescriptor", "texture segment count" } },
        "A W Section's texture segment count must not be 0; it is 0.", kEmpty },
    { "MP2105", "Track version must be 8.", Severity::Error, { { "TrackDescriptor", "version" } },
        "The first word of a Track body, its version, must be 8; it is not.", kReexport },
    { "MP2106", "At least one segment is required.", Severity::Error, { { "TrackDescriptor", "segment count" } },
        "A track's segment count must not be 0; it is 0.", kEmpty },
    { "MP2107", "Too many segments.", Severity::Error, { { "TrackDescriptor", "segment count" } },
        "A track's segment count is compared with 1073741823 (0x3FFFFFFF) and must be below it. This count is not.",
        kCount },
    { "MP2108", "At least one bumpmap is required.", Severity::Error, { { "TrackDescriptor", "bump map count" } },
        "A track's bump map count must not be 0; it is 0. It is tested before the size word is read.", kEmpty },
    { "MP2109", "Size of bumpmap array in bytes must be a multiple of 48.", Severity::Error,
        { { "TrackDescriptor", "size of the bump map array" } },
        "The size word of a track's bump maps must be a multiple of 48, a bump map taking 48 bytes; it is not.",
        kSize },
    { "MP2110", "Size of bumpmap array in bytes must be 48 times the number of bumpmaps.", Severity::Error,
        { { "TrackDescriptor", "size of the bump map array" } },
        "The size of a track's bump maps is divided by their count, rounded down, and must be 48: multiples of 48 "
        "from 48 times the count up to 49 times the count less 1 pass, and only the counted bump maps are read. "
        "This size is smaller, or larger.", kSize },
    { "MP2111", "Too many decals.", Severity::Error, { { "TrackDescriptor", "decal count" } },
        "A track's decal count (0 is allowed, and then no size word or list follows) is compared with 1073741823 "
        "(0x3FFFFFFF) and may not be larger. This count is larger.", kCount },
    { "MP2112", "Size of decal array in bytes must be a multiple of 4.", Severity::Error,
        { { "TrackDescriptor", "size of the decal array" } },
        "The size word of a track's decal list must be a multiple of 4, a reference taking 4 bytes; it is not.",
        kSize },
    { "MP2113", "Size of decal array in bytes must be 4 times the number of decals.", Severity::Error,
        { { "TrackDescriptor", "size of the decal array" } },
        "The size of a track's decal list is divided by the decal count, rounded down, and must be 4: multiples of "
        "4 from 4 times the count up to 5 times the count less 1 pass. This size is smaller, or larger.", kSize },
    { "MP2114", "Expected Track Detail.", Severity::Error, { { "TrackDescriptor", "decals" } },
        "Each reference of a track's decal list must name a Track Detail node; another node type, or null, is "
        "refused.", kChild },
    { "MP2115", "Too many objects.", Severity::Error, { { "TrackDescriptor", "object count" } },
        "A track's object count (0 is allowed, and then no size word or list follows) is compared with 1073741823 "
        "(0x3FFFFFFF) and may not be larger. This count is larger.", kCount },
    { "MP2116", "Size of object array in bytes must be a multiple of 4.", Severity::Error,
        { { "TrackDescriptor", "size of the object array" } },
        "The size word of a track's object list must be a multiple of 4, a reference taking 4 bytes; it is not.",
        kSize },
    { "MP2117", "Size of object array in bytes must be 4 times the number of decals.", Severity::Error,
        { { "TrackDescriptor", "size of the object array" } },
        "The size of a track's object list is divided by the object count, rounded down, and must be 4: multiples "
        "of 4 from 4 times the count up to 5 times the count less 1 pass. The message says decals; the test is on "
        "the objects. This size is smaller, or larger.", kSize },
    { "MP2118", "Expected TSO Reference.", Severity::Error, { { "TrackDescriptor", "objects" } },
        "Each reference of a track's object list must name a TSO Reference node; another node type, or null, is "
        "refused.", kChild },
    { "MP2119", "Size of segment array in bytes must be a multiple of 4.", Severity::Error,
        { { "TrackDescriptor", "size of the segment array" } },
        "The size word of a track's segment list must be a multiple of 4, a reference taking 4 bytes; it is not.",
        kSize },
    { "MP2120", "Size of segment array in bytes must be 4 times the number of decals.", Severity::Error,
        { { "TrackDescriptor", "size of the segment array" } },
        "The size of a track's segment list is divided by the segment count read at the start of the body, rounded "
        "down, and must be 4: multiples of 4 from 4 times the count up to 5 times the count less 1 pass. The "
        "message says decals; the test is on the segments. This size is smaller, or larger.", kSize },
    { "MP2121", "Expected segment.", Severity::Error, { { "TrackDescriptor", "segments" } },
        "Each reference of a track's segment list must name a Segment node; another node type, or null, is refused.",
        kChild },
    { "MP2122", "Track detail version must be 0.", Severity::Error, { { "TrackDetailDescriptor", "version" } },
        "The first word of a Track Detail body, its version, must be 0; it is not.", kReexport },
    { "MP2123", "Appearance node is required.", Severity::Error, { { "TrackDetailDescriptor", "appearance" } },
        "A Track Detail, a decal, must refer to an Appearance node. Its reference names another node type, or null, "
        "which is not allowed here.", kChild },
    { "MP2124", "Size of U coordinate array in bytes must be 32.", Severity::Error,
        { { "TrackDetailDescriptor", "size of the U coordinates" } },
        "The size word before a Track Detail's U coordinates must be exactly 32, four values of 8 bytes; it is not.",
        kSize },
    { "MP2125", "Size of V coordinate array in bytes must be 32.", Severity::Error,
        { { "TrackDetailDescriptor", "size of the V coordinates" } },
        "The size word before a Track Detail's V coordinates must be exactly 32, four values of 8 bytes; it is not.",
        kSize },
    { "MP2126", "TSO version must be 3.", Severity::Error, { { "TSODescriptor", "version" } },
        "The first word of a TSO body, its version, must be 3; it is not.", kReexport },
    { "MP2127", "Path is too short.", Severity::Error, { { "TSODescriptor", "length of the 3DO file name" } },
        "The length word before a track object's 3DO file name counts the name and the zero byte after it, and must "
        "be 2 or more; 0 or 1 leaves no room for a name. Only the length is tested: a name whose first byte is zero "
        "passes here, and meshtool validate reports its node (MP4001).",
        "Give the track object its 3DO file in the track editor and export again." },
    { "MP2128", "Description is too short.", Severity::Error, { { "TSODescriptor", "length of the description" } },
        "The length word before a track object's description counts the text and the zero byte after it, and must "
        "be 2 or more; 0 or 1 leaves no room for a text. Only the length is tested: a description whose first byte "
        "is zero passes here, and meshtool validate reports its node (MP4001).",
        "Give the track object a description in the track editor and export again." },
    { "MP2129", "TSO reference version must be 6.", Severity::Error, { { "TSOReferenceDescriptor", "version" } },
        "The first word of a TSO Reference body, its version, must be 6; it is not.", kReexport },
    { "MP2130", "TSO reference node must reference a TSO node.", Severity::Error,
        { { "TSOReferenceDescriptor", "track object" } },
        "A TSO Reference places a track object: its reference, after two blocks of values, must name a TSO node. It "
        "names another node type, or null.", kChild },

    // MP3xxx: the reports: files referred to (MP30xx) and the root (MP31xx).
    { "MP3000", "No problems found.", Severity::Note, {},
        "The file loaded, and the report found nothing: for an object file a root that can stand alone and every "
        "MIP file present; for a track also every track object's 3DO file present and without findings, and every "
        "path and audio file present. meshtool check says \"no problems\".", "Nothing to do." },
    { "MP3001", "MIP File {name} not found.", Severity::Error, { { "TextureDescriptor", "file name" } },
        "A texture whose shared byte is 0 names a MIP file, and no file opens under that name, used as stored: no "
        "folder or extension is added, and byte for byte for meshprobe on Linux and check --names exact (whatever "
        "its letter case for check by default and the page, as on Windows). meshprobe resolves names "
        "against the folder it runs in, meshtool check against the folder of the file checked, the page against the "
        "files dropped. In the report on a track object's 3DO file (below a TSO header) its textures are looked for "
        "from the track's folder, not the object's; and when the track object is shared, all its textures are "
        "looked for in ../shared/, a line about a texture whose own byte is 0 still saying \"MIP File\".",
        "Run meshprobe from the folder of the file checked (for a track object's texture, the track's folder), and "
        "put the MIP file there or correct the texture's name in the modelling tool. Often the name differs from "
        "the file on disk in letter case. A texture of a shared track object belongs in ../shared/ beside the "
        "track's folder. When check says the file was found elsewhere, meshtool fix --shared FILE OUT sets the "
        "texture's shared byte to match." },
    { "MP3002", "Shared MIP File {name} not found.", Severity::Error, { { "TextureDescriptor", "file name" } },
        "A texture whose shared byte is not 0 names a MIP file, and no file opens as ../shared/ followed by that "
        "name, used as stored (byte for byte for meshprobe on Linux and check --names exact; whatever its letter "
        "case for check by default and the page, as on Windows). ../shared/ is resolved like any name: "
        "meshprobe resolves names against the folder it runs in, meshtool check against the folder of the file "
        "checked, the page against the files dropped. For a track object's texture it is the shared folder beside "
        "the track's folder.",
        "Run meshprobe from the folder of the file checked (for a track object, the track's folder), and put the "
        "MIP file into the shared folder beside it, or clear the texture's shared byte when the file belongs next "
        "to the model (meshtool fix --shared FILE OUT does that when check found the file there). Often the name "
        "differs from the file on disk in letter case." },
    { "MP3003", "3DO File {name} not found.", Severity::Error, { { "TSODescriptor", "3DO file name" } },
        "A track object whose shared byte is 0 names a 3DO file, and no file opens under that name, used as stored "
        "(byte for byte for meshprobe on Linux and check --names exact; whatever its letter case for check by "
        "default and the page, as on Windows). meshprobe resolves names against the folder it runs in, "
        "meshtool check against the folder of the file checked, the page against the files dropped.",
        "Run meshprobe from the track's folder, and put the 3DO file there or correct the object's file name in the "
        "track editor. Often the name differs in letter case, or the object is shared and belongs in ../shared/ "
        "(meshtool fix --shared FILE OUT sets its shared byte when check found the file there)." },
    { "MP3004", "Shared 3DO File {name} not found.", Severity::Error, { { "TSODescriptor", "3DO file name" } },
        "A track object whose shared byte is not 0 names a 3DO file, and no file opens as ../shared/ followed by "
        "that name, used as stored (byte for byte for meshprobe on Linux and check --names exact; whatever its "
        "letter case for check by default and the page, as on Windows). ../shared/ is resolved like any name: "
        "meshprobe resolves names against the folder it runs in, meshtool check against the folder of the file "
        "checked, the page against the files dropped.",
        "Run meshprobe from the track's folder, and put the 3DO file into the shared folder beside it, or clear the "
        "object's shared byte (meshtool fix --shared FILE OUT does that when check found the file there). Often "
        "the name differs from the file on disk in letter case." },
    { "MP3005", "TSO ({name}) Report:", Severity::Error, { { "TSODescriptor", "3DO file name" } },
        "The 3DO file of a track object whose shared byte is 0 was found and checked, and has findings of its own "
        "or does not load. The lines below the header are its report; a tab marks its root lines. Its textures are "
        "looked for from the track's folder, not the object's. In SARIF and GitHub's annotations it takes the "
        "gravest severity of its lines: a warning when they are all warnings or notes, a note when they are all "
        "notes.",
        "Look up each line below the header, and correct the object's 3DO file." },
    { "MP3006", "Shared TSO ({name}) Report:", Severity::Error, { { "TSODescriptor", "3DO file name" } },
        "The 3DO file of a track object whose shared byte is not 0 was found in ../shared/ and checked, and has "
        "findings of its own or does not load. All its textures are looked for in ../shared/ beside the track's "
        "folder, whatever their own shared byte; that byte only chooses between the \"Shared MIP File\" and \"MIP "
        "File\" lines.",
        "Look up each line below the header, and correct the object's 3DO file, or put its textures into the shared "
        "folder." },
    { "MP3007", "Path file {name} for TSOReference not found.", Severity::Error,
        { { "TSOReferenceDescriptor", "path file name" } },
        "A placed track object whose without-path byte is 0 names a path file (the text before the first zero byte "
        "of its 32-byte field), and no file opens under that name, used as stored, with no folder added (byte "
        "for byte for meshprobe on Linux and check --names exact; whatever its letter case for check by default and "
        "the "
        "page, as on Windows). meshprobe resolves names against the folder it runs in, meshtool check "
        "against the folder of the file checked, the page against the files dropped.",
        "Run meshprobe from the track's folder, and put the path file there or rename it to match. Often the name "
        "differs in letter case." },
    { "MP3008", "Audio file {name} for TSOReference not found.", Severity::Error,
        { { "TSOReferenceDescriptor", "audio file name" } },
        "A placed track object names an audio file (an empty name is not looked for), and no file opens under that "
        "name, used as stored, with no folder added (byte for byte for meshprobe on Linux and check --names exact; "
        "whatever its letter case for check by default and the page, as on Windows). meshprobe resolves "
        "names against the folder it runs in, meshtool check against the folder of the file checked, the page "
        "against the files dropped.",
        "Run meshprobe from the track's folder, and put the audio file there or correct its name. Often the name "
        "differs in letter case." },
    { "MP3009", "{name} is on disk as {spelling}; a case-sensitive system would not find it.", Severity::Warning,
        { { "TextureDescriptor", "file name" }, { "TSODescriptor", "3DO file name" },
          { "TSOReferenceDescriptor", "path file name" }, { "TSOReferenceDescriptor", "audio file name" } },
        "meshtool check (by default, --names windows) and the page look for a referenced file as the game finds it "
        "on Windows: each part of the name is compared with the names in its folder whatever their letter case "
        "(letters of Windows' Western code page fold as Windows folds them), with \\ and / both between folders. "
        "The file was found, but the name on disk differs from the stored name in letter case. Windows finds it; "
        "a system that tells letter case apart (Linux, a web server) does not, and meshprobe run there, like check "
        "--names exact, reports the file as missing. The report as meshprobe prints it on Windows has no line for "
        "it.",
        "Rename the file on disk to the stored name, or correct the stored name to the spelling on disk, so that "
        "the two agree on every system: meshtool fix --names FILE OUT (or the page's Download fixed file) writes "
        "a copy with the spelling on disk." },
    { "MP3101", "{descriptor} is not a valid 3DO root node.", Severity::Error,
        { { "AppearanceDescriptor", "" }, { "AppNodeDescriptor", "" }, { "GeometryDescriptor", "" },
          { "PlainVertexListDescriptor", "" }, { "RegionMorphVertexListDescriptor", "" }, { "TextureDescriptor", "" },
          { "TriListDescriptor", "" }, { "TriStripDescriptor", "" } },
        "The root of an object file (any file whose root is not a Track) is compared with the eight types that "
        "cannot stand alone: an appearance, app node, geometry, texture, vertex list or index list. It is one of "
        "them, and no texture is looked for.", "Export the whole model, with a group, shape or switch at its root." },
    { "MP3102", "Root node:  {descriptor} does not have any visual geometry.", Severity::Note,
        { { "EmptyDescriptor", "" }, { "PointLightDescriptor", "" } },
        "The root of an object file is an Empty node or a Point Light: the object loads but shows nothing. No "
        "texture is looked for.",
        "Nothing to do when the object is meant to be invisible; otherwise export the model with its shapes." },

    // MP4xxx: consistency, as `meshtool validate` finds it.
    { "MP4000", "All nodes are consistent.", Severity::Note, {},
        "meshtool validate ran every node's consistency rules (MP4001 lists them) and none failed.",
        "Nothing to do." },
    { "MP4001", "Node {index} ({descriptor}) is not consistent.", Severity::Warning,
        { { "AppNodeDescriptor", "app name" }, { "AnimatedTransformDescriptor", "frame keys" },
          { "SelfLightingDescriptor", "light values" },
          { "StateSwitchDescriptor", "variable name, parameter, values" },
          { "PlainVertexListDescriptor", "vertex count" },
          { "RegionMorphVertexListDescriptor", "vertex count, regions" }, { "GeometryDescriptor", "indices" },
          { "PortalDescriptor", "indices" }, { "PointLightDescriptor", "values" },
          { "TextureDescriptor", "file name" }, { "AppearanceDescriptor", "factors" },
          { "TextureCoordsDescriptor", "coordinate sets" }, { "TSODescriptor", "3DO file name, description" },
          { "TSOReferenceDescriptor", "path value, path switch, entry values" },
          { "TrackDescriptor", "bump maps, BM Section indices" },
          { "SegmentDescriptor", "section positions, BM and BS Sections" }, { "X_SectionDescriptor", "side angles" },
          { "F_SectionDescriptor", "words, texture coordinates" },
          { "W_SectionDescriptor", "words, texture segment starts" } },
        "meshtool validate runs each node's consistency rules on a file that loaded. What loading tests holds "
        "already, so only these can fail: an empty app name, texture file name, TSO file name or description; an "
        "Animated Transform's frame keys not rising; a negative value of a Self Lighting node, Point Light (its "
        "first seven), Appearance, TSO Reference or track bump map; a State Switch with an empty variable name, a "
        "negative parameter or values not rising; a vertex list of no vertices; a region without name or indices; "
        "an index past the vertex list of a Geometry (through its whole strip chain), a Portal or a region; Texture "
        "Coords without either set; a TSO Reference's path switch above 1; a bump map's last four values not "
        "rising, or a BM Section naming a bump map the track lacks; a segment's sections out of order, BM or BS "
        "Sections beyond its ends, or a BS Section's negative value; an X Section side's angle beyond 60 degrees; "
        "an F or W Section's words out of their range, an F Section without texture coordinates for its textures, "
        "or a W Section's texture segments not starting at 0 and rising below 1.",
        "Read the line under it: the rule that failed, with its field, values and own code (MP4002 to MP4065). "
        "Correct that field in the modelling tool and export again." },
    { "MP4002", "The vertex list reference names {value}, not a vertex list.", Severity::Warning,
        { { "GeometryDescriptor", "vertex list" } },
        "A Geometry's first reference is compared with the two vertex list types, plain and region-morph. It names "
        "another node type, which loading refuses: only a graph built or changed in memory holds it.",
        kMemory },
    { "MP4003", "The index list reference names {value}, not a tri list or tri strip.", Severity::Warning,
        { { "GeometryDescriptor", "index list" } },
        "A Geometry's second reference is compared with the tri list and tri strip types. It names another node "
        "type, which loading refuses: only a graph built or changed in memory holds it.",
        kMemory },
    { "MP4004", "The largest index of tri strip {element} of the chain is {value}, not below the vertex count {bound}.", Severity::Warning,
        { { "GeometryDescriptor", "index list" } },
        "Each index of a Geometry's tri strips, following the chain of children from the first strip (strip 0), "
        "must be below the vertex count of its vertex list. The largest index of this strip is not.",
        kFixNode },
    { "MP4005", "The largest index of the tri list is {value}, not below the vertex count {bound}.", Severity::Warning,
        { { "GeometryDescriptor", "index list" } },
        "Each index of a Geometry's tri list (the list itself or the one that ends its strip chain) must be below "
        "the vertex count of its vertex list. The largest index is not.",
        kFixNode },
    { "MP4006", "The appearance reference names {value}, not an appearance.", Severity::Warning,
        { { "ShapeDescriptor", "appearance" }, { "TrackDetailDescriptor", "appearance" } },
        "The appearance reference of a Shape or a Track Detail is compared with the Appearance type. It names "
        "another node type, which loading refuses: only a graph built or changed in memory holds it.",
        kMemory },
    { "MP4007", "The geometry reference names {value}, not a geometry.", Severity::Warning,
        { { "ShapeDescriptor", "geometry" } },
        "A Shape's second reference is compared with the Geometry type. It names another node type, which loading "
        "refuses: only a graph built or changed in memory holds it.",
        kMemory },
    { "MP4008", "The vertex list reference names {value}, not a plain vertex list.", Severity::Warning,
        { { "PortalDescriptor", "vertex list" } },
        "A Portal's reference is compared with the plain vertex list type. It names another node type, which "
        "loading refuses: only a graph built or changed in memory holds it.",
        kMemory },
    { "MP4009", "The portal has no indices.", Severity::Warning,
        { { "PortalDescriptor", "indices" } },
        "A Portal must hold at least one index. Loading refuses an empty list: only a graph built or changed in "
        "memory holds it.",
        kMemory },
    { "MP4010", "The largest index of the portal is {value}, not below the vertex count {bound}.", Severity::Warning,
        { { "PortalDescriptor", "indices" } },
        "Each index of a Portal must be below the vertex count of its plain vertex list. The largest index is not.",
        kFixNode },
    { "MP4011", "The point light's first value is {value}, below {bound}.", Severity::Warning,
        { { "PointLightDescriptor", "values" } },
        "A Point Light's first value (the one before its three triples) must not be below 0; it is. A NaN and -0 "
        "pass.",
        kFixNode },
    { "MP4012", "Value {element} of the point light's first triple is {value}, below {bound}.", Severity::Warning,
        { { "PointLightDescriptor", "values" } },
        "The three values of a Point Light's first triple must not be below 0; this one is. A NaN and -0 pass.",
        kFixNode },
    { "MP4013", "Value {element} of the point light's second triple is {value}, below {bound}.", Severity::Warning,
        { { "PointLightDescriptor", "values" } },
        "The three values of a Point Light's second triple must not be below 0; this one is. The third triple is "
        "not tested.",
        kFixNode },
    { "MP4014", "The group has no children.", Severity::Warning,
        { { "GroupDescriptor", "children" } },
        "A Group must hold at least one child. Loading refuses a count of 0: only a graph built or changed in "
        "memory holds it.",
        kMemory },
    { "MP4015", "The app name is empty.", Severity::Warning,
        { { "AppNodeDescriptor", "app name" } },
        "An App Node's name tells the game which application object it stands for, and must not be empty; it is.",
        kEmpty },
    { "MP4016", "The child reference names {value}, which a container may not hold.", Severity::Warning,
        { { "TransformDescriptor", "child" }, { "BillboardDescriptor", "child" }, { "AnimatedTransformDescriptor", "child" }, { "SelfLightingDescriptor", "child" } },
        "The child of a Transform, Billboard, Animated Transform or Self Lighting node is compared with the types "
        "a container may hold: groups, switches, transforms, shapes, lights, portals, app nodes and empty nodes. "
        "It names another type, which loading refuses: only a graph built or changed in memory holds it.",
        kMemory },
    { "MP4017", "The animated transform has no frames.", Severity::Warning,
        { { "AnimatedTransformDescriptor", "frames" } },
        "An Animated Transform must hold at least one frame. Loading refuses a count of 0: only a graph built or "
        "changed in memory holds it.",
        kMemory },
    { "MP4018", "The key of frame {element} is {value}, not above the key {bound} before it.", Severity::Warning,
        { { "AnimatedTransformDescriptor", "frame keys" } },
        "The keys of an Animated Transform's frames must rise from frame to frame, each above the one before it. "
        "This frame's key is equal to or below the one before it.",
        kFixNode },
    { "MP4019", "Light value {element} is {value}, below {bound}.", Severity::Warning,
        { { "SelfLightingDescriptor", "light values" } },
        "The three light values of a Self Lighting node must not be below 0; this one is. A NaN passes.",
        kFixNode },
    { "MP4020", "The vertex list has no vertices.", Severity::Warning,
        { { "PlainVertexListDescriptor", "vertex count" }, { "RegionMorphVertexListDescriptor", "vertex count" } },
        "A vertex list's vertex count must not be 0; it is 0.",
        kEmpty },
    { "MP4021", "The region-morph vertex list has no regions.", Severity::Warning,
        { { "RegionMorphVertexListDescriptor", "regions" } },
        "A region-morph vertex list must hold at least one region. Loading refuses a count of 0: only a graph "
        "built or changed in memory holds it.",
        kMemory },
    { "MP4022", "The name of region {element} is empty.", Severity::Warning,
        { { "RegionMorphVertexListDescriptor", "regions" } },
        "Each region of a region-morph vertex list, counted from 0, must have a name; this one's is empty.",
        kEmpty },
    { "MP4023", "Region {element} has no vertex indices.", Severity::Warning,
        { { "RegionMorphVertexListDescriptor", "regions" } },
        "Each region of a region-morph vertex list, counted from 0, must hold at least one vertex index; this one "
        "holds none.",
        kEmpty },
    { "MP4024", "The largest vertex index of region {element} is {value}, not below the vertex count {bound}.", Severity::Warning,
        { { "RegionMorphVertexListDescriptor", "regions" } },
        "The vertex indices of a region point into its list, and must each be below the list's vertex count (a "
        "region's own count plays no part). The largest index of this region is not.",
        kFixNode },
    { "MP4025", "The index list has no indices.", Severity::Warning,
        { { "TriListDescriptor", "indices" }, { "TriStripDescriptor", "indices" } },
        "A tri list or tri strip must hold at least one index. Loading refuses an empty list: only a graph built "
        "or changed in memory holds it.",
        kMemory },
    { "MP4026", "The texture's file name is empty.", Severity::Warning,
        { { "TextureDescriptor", "file name" } },
        "A Texture names the file of its image, and the name must not be empty; it is.",
        kEmpty },
    { "MP4027", "Factor {element} of the appearance is {value}, below {bound}.", Severity::Warning,
        { { "AppearanceDescriptor", "factors" } },
        "The twelve factors of an Appearance, counted from 0, must not be below 0; this one is. A NaN passes.",
        kFixNode },
    { "MP4028", "The texture coords hold neither coordinate set.", Severity::Warning,
        { { "TextureCoordsDescriptor", "coordinate sets" } },
        "A Texture Coords node must hold its first or its second set of coordinates; both of its size words are 0.",
        kEmpty },
    { "MP4029", "The side's angle is {value}, beyond {bound} either way.", Severity::Warning,
        { { "X_SectionDescriptor", "side angles" } },
        "The angle of each side of an X Section (the field names the side) must lie within pi/3 (60 degrees) "
        "either way; this one does not. A NaN passes.",
        kFixNode },
    { "MP4030", "The side's angle with its extension's is {value}, beyond {bound} either way.", Severity::Warning,
        { { "X_SectionDescriptor", "side angles" } },
        "A side whose extension has mode 1 or 2 adds the extension's angle to its own; the sum must lie within "
        "pi/3 (60 degrees) either way, and is tested before the side's own angle. This sum does not.",
        kFixNode },
    { "MP4031", "The section's first word is {value}, above {bound}.", Severity::Warning,
        { { "F_SectionDescriptor", "words" }, { "W_SectionDescriptor", "words" } },
        "The first word of an F or W Section, after its positions and byte, must be at most 5; it is larger.",
        kFixNode },
    { "MP4032", "The section's second word is {value}, outside {bound}.", Severity::Warning,
        { { "F_SectionDescriptor", "words" }, { "W_SectionDescriptor", "words" } },
        "The second word of an F Section must lie from 1 to 12, of a W Section from 2049 to 2059 (0x801 to 0x80B), "
        "which the bound gives as 1..12 or 2049..2059; it does not.",
        kFixNode },
    { "MP4033", "The appearance reference names {value}, not an appearance or null.", Severity::Warning,
        { { "F_SectionDescriptor", "texture coordinates" }, { "W_SectionDescriptor", "texture segment starts" } },
        "The appearance of an F Section, or of a slot of a W Section's texture segment (the field names the slot), "
        "is compared with the Appearance type and null. It names another type, which loading refuses: only a graph "
        "built or changed in memory holds it.",
        kMemory },
    { "MP4034", "The appearance maps a texture, but the texture coords reference names {value}.", Severity::Warning,
        { { "F_SectionDescriptor", "texture coordinates" }, { "W_SectionDescriptor", "texture segment starts" } },
        "An appearance with a diffuse or light-map texture needs texture coordinates: the reference after it, in "
        "an F Section or in a slot of a W Section's texture segment (the field names the slot), must name a "
        "Texture Coords node. An F Section loads with null in its place, but is not consistent.",
        kFixNode },
    { "MP4035", "The W section has no texture segments.", Severity::Warning,
        { { "W_SectionDescriptor", "texture segment starts" } },
        "A W Section must hold at least one texture segment. Loading refuses a count of 0: only a graph built or "
        "changed in memory holds it.",
        kMemory },
    { "MP4036", "The first texture segment starts at {value}, not at {bound}.", Severity::Warning,
        { { "W_SectionDescriptor", "texture segment starts" } },
        "The first texture segment of a W Section must start at exactly 0; this one does not (a NaN fails here).",
        kFixNode },
    { "MP4037", "Texture segment {element} starts at {value}, not after the start {bound} before it.", Severity::Warning,
        { { "W_SectionDescriptor", "texture segment starts" } },
        "The starts of a W Section's texture segments, counted from 0, must rise: each above the one before it. "
        "This one is equal to it or below.",
        kFixNode },
    { "MP4038", "Texture segment {element} starts at {value}, not below {bound}.", Severity::Warning,
        { { "W_SectionDescriptor", "texture segment starts" } },
        "Every texture segment of a W Section must start below 1; this one starts at 1 or beyond.",
        kFixNode },
    { "MP4039", "Texture segment {element} starts at {value}, below {bound}.", Severity::Warning,
        { { "W_SectionDescriptor", "texture segment starts" } },
        "Every texture segment of a W Section must start at 0 or beyond; this one starts below, which only a NaN "
        "start before it lets through the test of rising starts.",
        kFixNode },
    { "MP4040", "The switch has no children.", Severity::Warning,
        { { "LodSwitchDescriptor", "children" }, { "StateSwitchDescriptor", "children" } },
        "A LOD or State Switch must hold at least one child. Loading refuses a count of 0: only a graph built or "
        "changed in memory holds it.",
        kMemory },
    { "MP4041", "The LOD switch has no distances.", Severity::Warning,
        { { "LodSwitchDescriptor", "distances" } },
        "A LOD Switch must hold its distances. Loading reads one per child: only a graph built or changed in "
        "memory lacks them.",
        kMemory },
    { "MP4042", "The first distance is {value}, not {bound}.", Severity::Warning,
        { { "LodSwitchDescriptor", "distances" } },
        "A LOD Switch's first distance must be exactly 0, so that its first child shows from close by; it is not "
        "(a NaN fails here). Loading refuses it: only a graph built or changed in memory holds it.",
        kMemory },
    { "MP4043", "Distance {element} is {value}, not above the distance {bound} before it.", Severity::Warning,
        { { "LodSwitchDescriptor", "distances" } },
        "A LOD Switch's distances, counted from 0, must rise: each above the one before it. This one is equal to "
        "it or below; a pair with a NaN passes. Loading refuses it: only a graph built or changed in memory holds "
        "it.",
        kMemory },
    { "MP4044", "The state variable's name is empty.", Severity::Warning,
        { { "StateSwitchDescriptor", "variable name" } },
        "A State Switch chooses its child by a variable of the game, named in the node; the name must not be "
        "empty, and is.",
        kEmpty },
    { "MP4045", "The state parameter is {value}, below {bound}.", Severity::Warning,
        { { "StateSwitchDescriptor", "parameter" } },
        "A State Switch's parameter must not be below 0; it is. A NaN passes.",
        kFixNode },
    { "MP4046", "State value {element} is {value}, not above the value {bound} before it.", Severity::Warning,
        { { "StateSwitchDescriptor", "values" } },
        "A State Switch's values, counted from 0, must rise: each above the one before it. This one is equal to it "
        "or below. A pair with a NaN passes.",
        kFixNode },
    { "MP4047", "The track object's 3DO file name is empty.", Severity::Warning,
        { { "TSODescriptor", "3DO file name" } },
        "A TSO names the 3DO file of a track object, and the name must not be empty; it is.",
        kEmpty },
    { "MP4048", "The track object's description is empty.", Severity::Warning,
        { { "TSODescriptor", "description" } },
        "A TSO's description must not be empty; it is.",
        kEmpty },
    { "MP4049", "The path value is {value}, below {bound}.", Severity::Warning,
        { { "TSOReferenceDescriptor", "path value" } },
        "A TSO Reference that has a path holds a value after the path's file name, which must not be below 0; it "
        "is. A NaN passes.",
        kFixNode },
    { "MP4050", "The path switch is {value}, above {bound}.", Severity::Warning,
        { { "TSOReferenceDescriptor", "path switch" } },
        "A TSO Reference that has a path holds a switch word after its value, which must be 0 or 1; it is larger.",
        kFixNode },
    { "MP4051", "The value of entry {element} is {value}, below {bound}.", Severity::Warning,
        { { "TSOReferenceDescriptor", "entry values" } },
        "The value in each 40-byte entry of a TSO Reference, counted from 0, must not be below 0; this one is. A "
        "NaN passes.",
        kFixNode },
    { "MP4052", "A value of bump map {element} is {value}, below {bound}.", Severity::Warning,
        { { "TrackDescriptor", "bump maps" } },
        "The eight values of each bump map of a track, counted from 0, must not be below 0; the field names the "
        "one that is. They are tested in pairs, the first four beside the last four. A NaN passes.",
        kFixNode },
    { "MP4053", "A last value of bump map {element} is {value}, not above the value {bound} before it.", Severity::Warning,
        { { "TrackDescriptor", "bump maps" } },
        "The last four values of each bump map of a track must rise: each above the one before it. The field names "
        "the one that is equal to it or below. A pair with a NaN passes.",
        kFixNode },
    { "MP4054", "Segment reference {element} names {value}, not a segment.", Severity::Warning,
        { { "TrackDescriptor", "segments" } },
        "Each reference of a track's segment list is compared with the Segment type. It names another node type, "
        "which loading refuses: only a graph built or changed in memory holds it.",
        kMemory },
    { "MP4055", "A BM Section of segment {element} names bump map {value}, not below the track's {bound} bump maps.", Severity::Warning,
        { { "TrackDescriptor", "BM Section indices" } },
        "Each BM Section of each segment of a track names a bump map of the track by its index, counted from 0, "
        "and the index must be below the number of bump maps. This one is not; the field names the BM Section.",
        kFixNode },
    { "MP4056", "Section reference {element} names {value}, not a section of its list.", Severity::Warning,
        { { "SegmentDescriptor", "section lists" } },
        "Each reference of a segment's X, F and W Section lists (the field names the list) is compared with that "
        "list's section type. It names another node type, which loading refuses: only a graph built or changed in "
        "memory holds it.",
        kMemory },
    { "MP4057", "The segment has {value} X sections, fewer than {bound}.", Severity::Warning,
        { { "SegmentDescriptor", "X Sections" } },
        "A segment must hold at least two X Sections, its ends. Loading refuses fewer: only a graph built or "
        "changed in memory holds them.",
        kMemory },
    { "MP4058", "Section {element} at {value} is not between its neighbours at {bound}.", Severity::Warning,
        { { "SegmentDescriptor", "section positions" } },
        "Each inner section of a segment's X, F or W Section list (the field names the list) is compared with the "
        "sections before and after it by its two positions: neither may go back, and it may not equal a neighbour "
        "in both. This one does.",
        kFixNode },
    { "MP4059", "Section {element} at {value} starts before the X section at {bound}.", Severity::Warning,
        { { "SegmentDescriptor", "section positions" } },
        "Each inner F or W Section (the field names the list) must lie between two neighbouring X Sections, found "
        "by walking the X Sections forward. One of its positions is below those of the X Section it follows.",
        kFixNode },
    { "MP4060", "Section {element} at {value} crosses the X section at {bound}.", Severity::Warning,
        { { "SegmentDescriptor", "section positions" } },
        "An inner F or W Section (the field names the list) may not lie past the next X Section in one position "
        "while before it in the other; a W Section may not even touch it in one while crossing in the other. This "
        "one does.",
        kFixNode },
    { "MP4061", "Section {element} at {value} lies past the last X section at {bound}.", Severity::Warning,
        { { "SegmentDescriptor", "section positions" } },
        "An inner F or W Section (the field names the list) must lie before the segment's last X Section; this one "
        "lies at or past it in both positions.",
        kFixNode },
    { "MP4062", "BM Section {element} at {value} lies outside the segment, from {bound}.", Severity::Warning,
        { { "SegmentDescriptor", "BM Sections" } },
        "The position of each BM Section of a segment, counted from 0, must lie within both positions of the first "
        "and the last X Section; this one does not. A NaN passes.",
        kFixNode },
    { "MP4063", "BS Section {element} at {value} lies outside the segment, from {bound}.", Severity::Warning,
        { { "SegmentDescriptor", "BS Sections" } },
        "The position of each BS Section of a segment, counted from 0, must lie within both positions of the first "
        "and the last X Section; this one does not. A NaN passes.",
        kFixNode },
    { "MP4064", "The first value of BS Section {element} is {value}, below {bound}.", Severity::Warning,
        { { "SegmentDescriptor", "BS Sections" } },
        "The first of the two values of each BS Section must not be below 0; this one is. A NaN passes.",
        kFixNode },
    { "MP4065", "The second value of BS Section {element} is {value}, below {bound}.", Severity::Warning,
        { { "SegmentDescriptor", "BS Sections" } },
        "The second of the two values of each BS Section must not be below 0; this one is. A NaN passes.",
        kFixNode },

    // MP5xxx: running: opening, memory, writing, a changed file. No node raises them.
    { "MP5001", "Failed to open scene graph file.", Severity::Error, {},
        "The file could not be opened for reading: no file has that name (relative to the folder the program runs "
        "in), it is not a regular file (a folder, device or pipe), or it may not be read. Below a TSO header it is "
        "the track object's 3DO file, found but not opened.",
        "Check the name, its letter case and the file's permissions." },
    { "MP5002", "The file changed after it was loaded.", Severity::Error, {},
        "Large arrays are read from the file when they are needed; the file was changed or replaced in between, so "
        "its data can no longer be trusted. meshtool resave copies them from the file as it writes its output: a "
        "file changed before that is refused before the output is opened, one changed while the output is written "
        "leaves the output incomplete.",
        "Check again once whatever writes the file has finished." },
    { "MP5003", "Not enough memory to load the file.", Severity::Error, {},
        "Loading needed more memory than the system gives. Lists grow only as far as the bytes left in the file can "
        "fill them, so what a load needs grows with the size of the file, not with the counts it holds.",
        "Check it on a machine with more free memory, or with a higher memory limit for the process." },
    { "MP5004", "Error:  Report file name cannot be the same as the name of the file being inspected.", Severity::Error, {},
        "meshprobe's second argument names the file being inspected, by the same spelling or as another name of the "
        "same file; writing the report would replace it.", "Name another file for the report." },
    { "MP5005", "Error:  Could not write report file {name}.", Severity::Error, {},
        "meshprobe printed its report, but the report file its second argument names could not be written.",
        "Check that the folder exists and may be written, and that the disk is not full." },
    { "MP5006", "Error:  Output file cannot be the same as the input file.", Severity::Error, {},
        "meshtool resave or fix was given its input file as its output, by the same spelling or as another name of the "
        "same file; it would write over the file it reads.", "Name another output file." },
    { "MP5007", "Could not open {name} for writing.", Severity::Error, {},
        "meshtool resave could not create or empty its output file, or meshtool fix could not create the new file "
        "beside it or rename it over the output file.",
        "Check that the folder exists and may be written." },
    { "MP5008", "Could not write {name}.", Severity::Error, {},
        "meshtool resave failed part way through writing its output file; what is there is incomplete. meshtool "
        "fix writes a new file beside the output and renames it only when it is whole, so after its failure the "
        "output file is as it was and the new file is gone.",
        "Check for free disk space, and write the file again." },
    { "MP5009", "Attempted to write descriptor node as object or null node.", Severity::Error, {},
        "meshtool resave found a descriptor where the scene graph in memory needs an object, so the graph cannot be "
        "written.", "Report this with the input file: a loaded file never leads here." },
    { "MP5010", "{message}", Severity::Error, {},
        "The load ended on a failure of the system that none of the other codes names; the message is the system's.",
        "Read the message; check again when the cause is gone." },
    { "MP5011", "Error:  {name}: resaving would lose {lost}; nothing written.", Severity::Error, {},
        "The file goes on after the end of its graph, and no load reads those bytes, so a file written from the "
        "graph would not have them. meshtool fix refuses for the same reason. Most often the root's descriptor "
        "name is misspelt: the root is then of no known type, its body is not read, and the graph ends with it "
        "(the line names the first node of no known type). A file may also have had other bytes appended to it.",
        "Mend the misspelt descriptor name, or cut the bytes after the graph if nothing needs them." },
};

// Compares each entry with the one before it, at compile time through the assertion below, so the
// check costs nothing when the program runs. The codes are all MP and four digits, so comparing
// them as text gives the same order as comparing their numbers; a code with another number of
// digits would break that.
constexpr bool inCodeOrder()
{
    // Starts at 1 because each step looks back at entry i - 1. A table of one entry has no pair to
    // compare and counts as ordered.
    for (std::size_t i = 1; i < std::size(kCatalogue); ++i) {
        // The string views make this a comparison of characters; comparing the stored codes
        // directly would compare addresses. The test is strictly less, negated, so an equal
        // neighbour fails as well as a smaller one: MP2017 followed by MP2017, or by MP2016, ends
        // the check. As neighbours strictly rise, no code can occur twice anywhere in the table.
        if (!(std::string_view(kCatalogue[i - 1].code) < std::string_view(kCatalogue[i].code)))
            return false;
    }
    // Reached only when every neighbouring pair rises, which for a chain of comparisons means that
    // the whole table does.
    return true;
}
// The binary search in messageByCode depends on this order: with an entry out of place it could
// miss codes that are in the table, and nothing would show it at run time. Here the build stops
// instead, so a new message must be put at its sorted position and not simply at the end.
static_assert(inCodeOrder(), "the catalogue's entries stand in code order, each code once");

// Blanks within a line, for trimming. Line ends are left out on purpose of this test: trimmed
// takes them off the back only, where a line that was read or pasted carries them.
bool isSpace(char c)
{
    // A tab matters because the report on a track object's 3DO file marks its root lines with one,
    // and such a line must still be recognised when pasted.
    return c == ' ' || c == '\t';
}

// Takes blanks off both ends and line ends off the back. The result is a view into the caller's
// characters, so nothing is copied and it must not outlive them. For example, a tab, then "Too
// many decals." and a carriage return and line feed, becomes just "Too many decals.". A line of
// blanks becomes empty.
std::string_view trimmed(std::string_view line)
{
    // The test for an empty view must come first: front() on an empty view is undefined, and a
    // line made of blanks alone shrinks to nothing in this loop.
    while (!line.empty() && isSpace(line.front()))
        line.remove_prefix(1);
    // Blanks and line ends may be mixed at the back, as in a space before a carriage return, so
    // they are taken off in one loop and not in two passes. After an all-blank line the view is
    // already empty and the loop does not start.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || isSpace(line.back())))
        line.remove_suffix(1);
    // Blanks inside the line are kept as they are; runs of them are dealt with by matchesText,
    // which knows where the catalogue's text has a space.
    return line;
}

// Lets a message be found whether or not its last full stop was copied, and whether or not the
// catalogue's text has one: "Too many segments." ends with a stop, "Too many X Sections" does not.
// For this to work it must be applied to both sides of a comparison, as messageOfLine does.
std::string_view withoutFullStop(std::string_view text)
{
    // Takes off one stop at most, so a text ending in three dots keeps two. ends_with is false for
    // an empty view, so the subtraction of 1 is reached only when there is a character to drop.
    return text.ends_with('.') ? text.substr(0, text.size() - 1) : text;
}

// Tests for the ten ASCII digits by range. Unlike the C library's isdigit it does not depend on a
// locale and is well defined for bytes that are negative as char, which file names in pasted lines
// may contain. It is also handed to std::all_of by name, which works because it has no overloads.
bool isDigit(char c)
{
    // The language guarantees that the digits 0 to 9 have consecutive values, so the two
    // comparisons are enough.
    return c >= '0' && c <= '9';
}

// Decides what can belong to the same word as a code. Only ASCII letters and digits count, so
// brackets, an equals sign, a colon, an underscore or any byte above 127 next to a code ends the
// word there, and the code still stands alone.
bool isAlnum(char c)
{
    // The letter ranges assume a character set where a to z and A to Z are contiguous, as in
    // ASCII.
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "MP" or "mp" and four digits at the start of `word`.
bool startsWithCode(std::string_view word)
{
    // The length test stands first because the steps behind it read characters 0 and 1 and form an
    // iterator 6 past the start. Only the beginning is examined: "MP30012" passes as well, so a
    // caller that wants a whole word must test its end, by the size of the line or by the
    // character that follows.
    return word.size() >= 6 && (word[0] == 'M' || word[0] == 'm') && (word[1] == 'P' || word[1] == 'p')
        && std::all_of(word.begin() + 2, word.begin() + 6, isDigit);
}

// Looks up the code at the start of a word for which startsWithCode holds; that call is the
// precondition, as the digits are taken without a test. Anything after the sixth character is
// ignored. The result is null when the code has the right form but is not in the catalogue, as
// with MP9999.
const MessageEntry* entryOfCode(std::string_view word)
{
    // Puts the letters in upper case by writing them anew, since messageByCode compares exactly:
    // "mp3001" and "Mp3001" both become MP3001. The string built here is gone after this
    // statement, which does no harm, because the pointer returned refers to the table and not to
    // the string.
    return messageByCode("MP" + std::string(word.substr(2, 4)));
}

// `line` against a catalogue text without their final full stops. A mark
// stands for any text, an empty one too (a report line whose name is empty).
// A space of the text stands for a run of spaces, or for none right after a
// space of the line: "Root node: X" typed with one space matches the text's
// two, and an empty name leaves one space between the words around it.
bool matchesText(std::string_view text, std::string_view line, bool afterSpace)
{
    // Takes one character of the text per turn and the matching part of the line with it. Take
    // "Root node:  {descriptor} does" against "Root node: X does": the letters pair off, the
    // text's first space takes the line's only one, the second finds X and is dropped because a
    // space came just before, and the mark then takes X.
    while (!text.empty()) {
        // Kept as a copy because the text is shortened below before the character is compared.
        const char c = text.front();
        // A brace opens a mark and is never compared as a letter. How much of the line the mark
        // covers is not known yet, so this branch tries the lengths one after another and settles
        // the rest of the match by recursion.
        if (c == '{') {
            // What follows the mark's closing brace. The search starts at the opening brace, so it
            // finds this mark's own end even when others follow, as in "Node {index}
            // ({descriptor})". The name between the braces plays no part in matching. Every mark
            // in a catalogue text must be closed.
            const std::string_view rest = text.substr(text.find('}') + 1);
            // Tries the shortest value first, beginning with an empty one, and includes the whole
            // remaining line, which a mark at the end of a text needs. Trying on is necessary
            // since a value may contain the words that follow it: in "MIP File x not found not
            // found" the value "x" leaves text over, and only "x not found" matches to the end.
            for (std::size_t taken = 0; taken <= line.size(); ++taken) {
                // Tells the recursive call whether the character just before its part of the line
                // is a space. A mark that took nothing leaves that as it was; otherwise its last
                // character decides. So in "MIP File not found" the empty name passes on the space
                // after File, and the text's space before "not" may then match nothing. With
                // several marks the calls nest, one level for each mark.
                if (matchesText(rest, line.substr(taken), taken == 0 ? afterSpace : line[taken - 1] == ' '))
                    return true;
            }
            // No length worked. The recursive calls already compared everything behind the mark,
            // so there is nothing left for the outer loop to try and the answer is final.
            return false;
        }
        // Only ordinary characters get here, as the mark branch returns in either case. Dropping
        // the character now serves both the space and the letter case below and makes sure that
        // every turn shortens the text, so the loop ends.
        text.remove_prefix(1);
        // Spaces are treated apart from letters because names may be empty and pasted text often
        // has its double spaces reduced to one.
        if (c == ' ') {
            // The line has no space where the text wants one: it has ended, or it goes on with
            // another character. Only the space itself counts here; a tab inside a line is
            // compared like a letter and does not match.
            if (line.empty() || line.front() != ' ') {
                // Between two words a space is required, so "Too manychildren" is refused. It may
                // be absent only when the line's last consumed character was itself a space, which
                // then serves for both spaces of the text.
                if (!afterSpace)
                    return false;
                // Drops the text's space and leaves the line alone. The flag stays true, so a
                // further space in the text, or one behind another empty mark, may be dropped in
                // the same way.
                continue;
            }
            // One space of the text takes the whole run in the line, so extra spaces added in
            // copying do no harm. It also covers a report line with an empty name, "MIP File  not
            // found.", where the first space of the text takes both and the one after the mark
            // finds none left.
            while (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
            // Remembers that a space was just consumed. Without it the second space of texts such
            // as "Error:  Could not write report file {name}." would find none left in the line,
            // since the first one took the whole run.
            afterSpace = true;
            // Goes on with the next character of the text; the comparison below is for letters and
            // must not run, as the space has been dealt with.
            continue;
        }
        // Every other character must agree exactly, letter case and punctuation included. The test
        // for an empty line comes first, since front() may not be called on one; a line that stops
        // before its text does is no match.
        if (line.empty() || line.front() != c)
            return false;
        // Moves the line on in step with the text, so that the fronts of both views always are the
        // next characters to compare.
        line.remove_prefix(1);
        // A letter ends the effect of an earlier space: from here the next space of the text needs
        // a real one in the line again.
        afterSpace = false;
    }
    // The text is used up, and the line must be as well. A line that goes on, such as "Too many
    // children. [MP2015]", is therefore no match here, and messageForLine finds it by its code
    // instead. This is also what forces a mark at the very end of a text to take everything that
    // is left.
    return line.empty();
}

// A line as printed, without anything other than the message itself.
const MessageEntry* messageOfLine(std::string_view line)
{
    // The exact lookup costs one hash search and settles messages without marks that were copied
    // whole. Only when it fails does the slower comparison with each text of the table follow,
    // which can fill marks and forgives spaces and a missing full stop.
    if (const MessageEntry* entry = messageByText(line))
        return entry;
    // Done after the exact lookup, which needs the full stop, and matched by the same step on each
    // text below.
    line = withoutFullStop(line);
    // Goes through the table in code order and takes the first text that fits, so where a line
    // could fit two texts the lower code wins. The comparison is anchored at the front: "Shared
    // MIP File a.mip not found." does not fit the earlier "MIP File {name} not found." and comes
    // to MP3002.
    for (const MessageEntry& entry : kCatalogue) {
        // Viewed as a string view for the searches below. Each entry must have a text that is not
        // empty, because its first character is read next.
        const std::string_view text = entry.text;
        // A text that is a mark alone would match any line.
        const bool markOnly = text.front() == '{' && text.find('}') + 1 == text.size();
        // Tests the mark-alone case first, which keeps MP5010 from taking every line; that entry
        // is found by its code, or as the fallback of codeOfError. The flag starts as false, since
        // nothing of the line has been consumed and no space can stand before its first character.
        if (!markOnly && matchesText(withoutFullStop(text), line, false))
            return &entry;
    }
    // Not an error: messageForLine calls this for the whole line and then for the part behind each
    // colon, and most of such parts are no message. It takes null as the sign to try its next
    // reading.
    return nullptr;
}

} // namespace

// Gives the whole table in code order, for listings and checks over all messages. The span refers
// to the constant table itself, so it may be kept for as long as the program runs, and its entries
// cannot be changed through it.
std::span<const MessageEntry> messageCatalogue()
{
    // The span is made from the array, with its length known to the compiler, so a new entry is
    // included without a count to keep up to date.
    return kCatalogue;
}

// Finds an entry by its exact code through a binary search, or returns null. Letter case and
// length matter: "mp3001" and "MP3001 " are not found, so text typed by a user goes through
// messageForLine, which trims it and writes the letters in upper case. An empty code gives null
// too.
const MessageEntry* messageByCode(std::string_view code)
{
    // The catalogue is in code order (checked above).
    const auto found = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), code,
        [](const MessageEntry& entry, std::string_view wanted) { return std::string_view(entry.code) < wanted; });
    // The search returns the first entry not below the code, which need not be the code itself:
    // MP1011 leads to MP2001, the next entry there is, and is then turned down by the comparison.
    // A code above the last entry leads to the end, which may not be read, so that test must come
    // first.
    return found == std::end(kCatalogue) || code != found->code ? nullptr : &*found;
}

// Finds an entry by its complete text, character for character, with the final full stop where the
// text has one. Marks are not filled here: a report line with a file name in it is not found, only
// the text with {name} still in it. Returns null when nothing agrees; messageOfLine then compares
// more loosely, and codeOfError falls back to a general code.
const MessageEntry* messageByText(std::string_view message)
{
    // Built once, on first use; a function's static is safe to share between threads.
    static const std::unordered_map<std::string_view, const MessageEntry*> byText = [] {
        // The keys are views of the catalogue's texts and the values are pointers to its entries,
        // so nothing is copied. Both stay valid because the table lasts as long as the program.
        std::unordered_map<std::string_view, const MessageEntry*> map;
        // The loop variable has to be a reference: its address is stored in the map, and the
        // address of a copy would be dead after each turn.
        for (const MessageEntry& entry : kCatalogue)
            map.emplace(entry.text, &entry); // the first entry of a text wins, as a scan in code order finds it
        // The lambda runs only the first time the function is called; its result initialises the
        // static map, which is constant from then on and merely read by later calls.
        return map;
    }();
    // The caller's view is used for this search alone and is not kept, so it may point to a
    // temporary string.
    const auto found = byText.find(message);
    // A missing key has to be turned into null here, as reading through end() is undefined.
    return found == byText.end() ? nullptr : found->second;
}

// Finds the entry meant by whatever a user pastes: a code, a message, or a line of a report or log
// with other text around it. The readings go from strict to loose, and the order matters. "MIP
// File MP1001.mip not found." is a line about a missing file, MP3001; were the search for a code
// anywhere to come first, the file's name would give MP1001. Returns null when no reading fits.
const MessageEntry* messageForLine(std::string_view line)
{
    // Done once for all readings below, so that a tab before the line or a line end behind it
    // neither spoils the comparison of texts nor the test for a length of exactly 6.
    line = trimmed(line);
    // The length makes sure the line is the code and nothing more, as startsWithCode looks only at
    // the beginning. The answer is final: a code that is not in the catalogue gives null at once,
    // since six such characters can be no message either.
    if (line.size() == 6 && startsWithCode(line))
        return entryOfCode(line);
    // The whole line must be tried before its parts. "Error:  Could not write report file r.txt."
    // is MP5005, but the part behind its colon also fits "Could not write {name}.", MP5008, with
    // "report file r.txt" as the name.
    if (const MessageEntry* entry = messageOfLine(line))
        return entry;
    // check's verdict on a file without findings.
    if (withoutFullStop(line).ends_with(": no problems"))
        return messageByCode("MP3000");
    // A location before the message ("FILE:OFFSET: in node 1 GroupDescriptor: "),
    // or resave's "Error:  " before its write errors.
    for (std::size_t at = line.find(':'); at != std::string_view::npos; at = line.find(':', at + 1)) {
        // Each colon from left to right may be the end of a location. In "car.3do:132: in node 1
        // GroupDescriptor: Too many children." the parts behind the first two colons fit no text,
        // and the third gives "Too many children.", MP2015. Trimming removes the space after the
        // colon. A colon at the very end leaves an empty part, which matches nothing.
        if (const MessageEntry* entry = messageOfLine(trimmed(line.substr(at + 1))))
            return entry;
    }
    // A code anywhere, as a word of its own: check's "[MP3001]" after the
    // line, a GitHub annotation's "title=MP3001::", the page's code before it.
    for (std::size_t at = 0; at + 6 <= line.size(); ++at) {
        // The characters just before and after the six must not be letters or digits, where there
        // are any. So "[MP3001]" and "title=MP3001::" count, while "XMP3001" and "MP30012" do not.
        // The tests for the start and the end of the line come first and keep the two index reads
        // in range; the loop's condition makes sure that six characters are left.
        const bool alone = (at == 0 || !isAlnum(line[at - 1])) && (at + 6 == line.size() || !isAlnum(line[at + 6]));
        // The view runs on to the end of the line, but only its first six characters are looked
        // at, here and in entryOfCode, which relies on this test having passed.
        if (alone && startsWithCode(line.substr(at))) {
            // A word shaped like a code that the catalogue does not know does not end the search.
            // In "MP9999 [MP3001]" the first word gives null, and the loop goes on to find the
            // second.
            if (const MessageEntry* entry = entryOfCode(line.substr(at)))
                return entry;
        }
    }
    // No reading fits, so callers have to expect null for arbitrary input. An empty line also ends
    // here: it is too short for a code, fits no text, and has no colon.
    return nullptr;
}

// Writes an entry's places as one line of text, in the order of the table. For MP2063 that is
// "LodSwitchDescriptor: child count"; MP2035 gives "TriStripDescriptor: child", and several places
// are joined as "TriListDescriptor: index count; TriStripDescriptor: index count;
// PortalDescriptor: index count" for MP2028. The descriptor names are put in as the table has
// them.
std::string whereText(const MessageEntry& entry)
{
    // Entries about a whole run have an empty list: MP3000, MP4000 and the MP5xxx family. They get
    // words of their own, because the loop below would give an empty string, which a reader could
    // take for a gap.
    if (entry.where.size() == 0)
        return "no node";
    // Starts empty, and the loop uses that to recognise the first place, so nothing such as a
    // heading may be put in before it.
    std::string text;
    // The places are views of constant data in the table and are taken by reference; each adds a
    // descriptor and, where there is one, a field.
    for (const MessagePlace& place : entry.where) {
        // The separator goes before every place but the first, so none is left over at the end.
        // This works because each place adds a descriptor that is not empty, after which the text
        // cannot be empty again.
        if (!text.empty())
            text += "; ";
        // Compares by characters through the string view and not by address. The marker for
        // messages that any node can raise is replaced by words for the reader, so MP1001 comes
        // out as "any node: the field being read".
        text += std::string_view(place.descriptor) == anyNode ? "any node" : place.descriptor;
        // An empty field means that the node as such is the place, as for MP3101, whose list then
        // reads "AppearanceDescriptor; AppNodeDescriptor; GeometryDescriptor" and so on, without
        // colons. Only the first character is read, which an empty string has as its terminating
        // zero; the field must not be a null pointer.
        if (*place.field != '\0')
            text += std::string(": ") + place.field;
    }
    // The string belongs to the caller and no longer depends on the entry.
    return text;
}

// Gives the severity as a lower-case word. The strings are literals, so the pointer stays valid
// and must not be freed, and the result is never null.
const char* severityName(Severity severity)
{
    // There is no default label, so a compiler that warns about enumerators missing from a switch
    // will point here when a severity is added.
    switch (severity) {
    // Errors are the findings of loading and of the reports, such as a node that breaks the format
    // or a file that is not found.
    case Severity::Error:
        return "error";
    // Warnings are the MP4xxx consistency findings, on a file that did load, and MP3009, for a
    // name that differs from the one on disk only in letter case.
    case Severity::Warning:
        return "warning";
    // Leaves the switch and shares the return behind it, so that the function has a return on
    // every path and the compiler sees one at its end.
    case Severity::Note:
        break;
    }
    // Also the answer for a value that is none of the enumerators, such as one made by a cast: the
    // mildest word is given, and no path runs off the end of the function.
    return "note";
}

// Makes the line to print from a catalogue text by putting values in place of its marks. With name
// set to a.mip, "MIP File {name} not found." becomes "MIP File a.mip not found.". A mark that has
// no value stays as it is, braces included, and values for marks that the text lacks are ignored.
// matchesText goes the other way, from such a line back to its text.
std::string fillMarks(std::string_view text, std::initializer_list<Mark> marks)
{
    // Collects the result apart from the text. Only the text is searched for marks, never this
    // string, so a value that itself contains braces, as a file name may, is copied as it is and
    // not replaced again.
    std::string line;
    // Each turn handles the stretch up to and including one mark. An empty text skips the loop and
    // gives an empty line.
    while (!text.empty()) {
        // Positions are counted from the front of what is left of the text, as the handled part is
        // cut off at the end of each turn.
        const std::size_t open = text.find('{');
        // The closing brace is looked for only behind the opening one, so a stray "}" earlier in
        // the text is not taken for the end of a mark. Without an opening brace the "not found"
        // value is carried over, and the next test needs to look at one variable only.
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        // True both when no brace is left and when one opens without closing. In either case no
        // complete mark remains.
        if (close == std::string_view::npos) {
            // The rest is copied as it stands, so an unclosed "{" appears in the result and no
            // text is lost.
            line += text;
            // Ends the loop here because the text itself has not been shortened in this branch;
            // another turn would add the same rest again.
            break;
        }
        // The plain text before the mark; it is empty when the mark comes first, as in "{name} is
        // on disk as {spelling}; ...".
        line += text.substr(0, open);
        // The characters between the braces, without them. For "{name}" at the front, open is 0
        // and close is 5, which gives 4 characters from position 1. An empty pair of braces gives
        // an empty name and is looked up like any other.
        const std::string_view name = text.substr(open + 1, close - open - 1);
        // Searches the caller's list from its start by exact name, so if a name is given twice the
        // first one is used. The order of the list need not follow the order in the text, and a
        // mark that occurs twice in the text gets the same value both times.
        const auto found = std::find_if(marks.begin(), marks.end(), [&](const Mark& mark) { return mark.name == name; });
        // Without a value the mark is put back whole, close - open + 1 characters with both
        // braces, 6 for "{name}". A forgotten value can thus be seen in the output. An empty value
        // is put in as nothing, which leaves two spaces in "MIP File  not found."; matchesText
        // accepts such a line.
        line += found == marks.end() ? text.substr(open, close - open + 1) : found->value;
        // Cuts off everything through the closing brace. That is at least the two braces, so every
        // turn makes the text shorter and the loop comes to an end.
        text.remove_prefix(close + 1);
    }
    // The finished line keeps the text's full stop and spacing and has no line end; adding one is
    // left to the caller.
    return line;
}

// Gives the code for an error message, as reported by a failed load for example. The comparison is
// exact, without the looser readings of messageForLine, so it suits messages whose text is fixed.
// The result is never null and points into constant data.
const char* codeOfError(std::string_view message)
{
    // A message with a value filled into a mark is not found here: "Could not open a.3do for
    // writing." differs from the catalogue's "Could not open {name} for writing.". Code that
    // raises such a message has to take its code from elsewhere.
    const MessageEntry* entry = messageByText(message);
    // MP5010 is the entry whose text is just the mark {message}, meant for failures that have no
    // entry of their own, such as those reported by the system. The literal has to stay in step
    // with the table: if that entry gets another code, this line must change too.
    return entry ? entry->code : "MP5010";
}

} // namespace meshprobe
