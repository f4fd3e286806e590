/*
 * Loads the file named on the command line and prints its node count and root type, exiting with 2
 * on a wrong argument count and 1 on failure.
 */
#include <cstdio>

#include "model/graph.h"

// Loads one scene-graph file and names its root.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    try {
        const NR2003::SceneGraph graph(argv[1]);
        // A null root loads without error but has no descriptor to name.
        if (graph.root->kind != NR2003::NodeKind::Object)
            return 1;
        std::printf("%zu nodes, root %s\n", graph.nodes.size(), graph.root->object()->descriptorNode->descriptor()->name.c_str());
    } catch (const NR2003::FormatError& error) {
        std::printf("%s\n", error.what());
        return 1;
    }
    return 0;
}
