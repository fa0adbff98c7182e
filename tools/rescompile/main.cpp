// vix2-rescompile: compiles a resource definition file into the table that
// the build attaches to an executable.
//
//	vix2-rescompile [-d DEPFILE] -o OUTPUT INPUT
//
// The definition language is described in DefinitionParser.h, the table's
// layout in the application kit's ResourceTable.h. Errors go to the standard
// error stream as "file:line: message"; the exit status is then 1 and no
// output is left behind. With -d, a make-style dependency file names the
// definition and every file its "file" items read.

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DefinitionParser.h"
#include "ResourceTableWriter.h"


static int
Usage()
{
	fprintf(stderr, "usage: vix2-rescompile [-d depfile] -o output input\n");
	return 2;
}


// Written beside the target and renamed over it, so that a failed run never
// leaves a partial file where the build expects a finished one.
static bool
WriteFileAtomically(const std::string& path, const void* data, size_t size)
{
	std::string temporary = path + ".tmp";
	FILE* file = fopen(temporary.c_str(), "wb");
	if (file == nullptr) {
		fprintf(stderr, "%s: cannot create: %s\n", temporary.c_str(), strerror(errno));
		return false;
	}
	bool good = (size == 0 || fwrite(data, 1, size, file) == size);
	good = fclose(file) == 0 && good;
	if (!good || rename(temporary.c_str(), path.c_str()) != 0) {
		fprintf(stderr, "%s: cannot write: %s\n", path.c_str(), strerror(errno));
		unlink(temporary.c_str());
		return false;
	}
	return true;
}


static std::string
EscapedForDepfile(const std::string& path)
{
	std::string escaped;
	for (char character : path) {
		if (character == ' ' || character == '#' || character == '\\')
			escaped += '\\';
		if (character == '$')
			escaped += '$';
		escaped += character;
	}
	return escaped;
}


int
main(int argc, char** argv)
{
	const char* output = nullptr;
	const char* depfile = nullptr;
	const char* input = nullptr;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "-o") == 0 && i + 1 < argc)
			output = argv[++i];
		else if (strcmp(argv[i], "-d") == 0 && i + 1 < argc)
			depfile = argv[++i];
		else if (argv[i][0] == '-' || input != nullptr)
			return Usage();
		else
			input = argv[i];
	}
	if (output == nullptr || input == nullptr)
		return Usage();

	DefinitionParser parser;
	bool parsed = parser.ParseFile(input);
	for (const std::string& error : parser.Errors())
		fprintf(stderr, "%s\n", error.c_str());

	std::vector<uint8> table;
	if (parsed) {
		ResourceTableWriter writer;
		for (const DefinitionParser::Resource& resource : parser.Resources()) {
			writer.AddResource(resource.type, resource.id,
				resource.hasName ? resource.name.c_str() : nullptr, resource.data.data(),
				resource.data.size());
		}
		if (writer.Flatten(table) != B_OK) {
			fprintf(stderr, "%s: the resources do not fit in one table\n", input);
			parsed = false;
		}
	}
	if (!parsed) {
		unlink(output);
		return 1;
	}

	if (!WriteFileAtomically(output, table.data(), table.size()))
		return 1;

	if (depfile != nullptr) {
		std::string rule = EscapedForDepfile(output) + ": " + EscapedForDepfile(input);
		for (const std::string& dependency : parser.Dependencies())
			rule += " \\\n  " + EscapedForDepfile(dependency);
		rule += "\n";
		if (!WriteFileAtomically(depfile, rule.data(), rule.size())) {
			unlink(output);
			return 1;
		}
	}
	return 0;
}
