/*
 * Checks the resource definition parser in process and the compiler built on it as a child
 * process. The parser tests hand text or a temporary file to a fresh DefinitionParser, then
 * compare its resources, dependencies and error texts with what the definition should give. The
 * compiler tests run COMPILER_PATH, judge its exit status and captured stderr, and read the
 * written table back through ResourceTable. Files live in a TemporaryFolder, whose path also turns
 * up in the expected messages and dependencies.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include <GraphicsDefs.h>

#include "DefinitionParser.h"
#include "ResourceTable.h"
#include "TemporaryFolder.h"

using BPrivate::ResourceTable;

// POSIX leaves it to the program to declare this; RunCompiler passes it on so that the child gets
// the test's own environment.
extern char** environ;

namespace {

// Puts each error on a line of its own, so a test can compare the whole output at once or print it
// when a check fails.
std::string
JoinedErrors(const DefinitionParser& parser)
{
	std::string text;
	for (const std::string& error : parser.Errors())
		text += error + "\n";
	return text;
}


// The result points at the parser's own resource, so the parser must outlive it. With duplicates
// the first match wins; nullptr means that no resource has both this type and this id.
const DefinitionParser::Resource*
FindResource(const DefinitionParser& parser, type_code type, int32 id)
{
	for (const DefinitionParser::Resource& resource : parser.Resources()) {
		if (resource.type == type && resource.id == id)
			return &resource;
	}
	return nullptr;
}


// Runs the compiler with stderr caught in a file; the exit status, or -1.
int
RunCompiler(const std::vector<std::string>& arguments, const std::string& errorPath)
{
	// The array only borrows the characters of the argument strings, which therefore must stay
	// unchanged until posix_spawn() has returned. The program's path comes first as argv[0], and
	// the null pointer at the end is how the child finds the end of the list.
	std::vector<char*> argv;
	argv.push_back((char*)COMPILER_PATH);
	for (const std::string& argument : arguments)
		argv.push_back((char*)argument.c_str());
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// Opens the file as descriptor 2 in the child only, so the test's own stderr is untouched.
	// Truncating matters because a test may reuse one error file for several runs and must see the
	// last run's messages alone.
	posix_spawn_file_actions_addopen(
		&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	pid_t child;
	int result = posix_spawn(&child, COMPILER_PATH, &actions, nullptr, argv.data(), environ);
	// Done before the result is looked at, so that a failed start frees the actions too.
	posix_spawn_file_actions_destroy(&actions);
	if (result != 0)
		return -1;
	int status;
	// A child ended by a signal has no exit status and gives -1, so a crash can't pass for the
	// status 1 or 2 that a test expects.
	if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}


std::string
Text(const std::vector<uint8>& bytes)
{
	// Copies by range and not as a C string, so NUL bytes within the data are kept and compared.
	return std::string(bytes.begin(), bytes.end());
}


// A PNG picture of R, G, B, A quadruplets; its path.
std::string
WritePicture(const TemporaryFolder& folder, const char* name, int32 width, int32 height,
	const std::vector<uint8>& rgba)
{
	png_image image;
	// libpng's simplified interface wants the structure cleared, with the version set, before its
	// first use.
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	image.width = width;
	image.height = height;
	image.format = PNG_FORMAT_RGBA;
	std::string path = folder.Path() + "/" + name;
	// The first 0 keeps the samples as they are, the second says that rows follow each other
	// without a gap, so rgba must hold width * height * 4 bytes. A failed write marks the test as
	// failed but still returns the path.
	EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
	return path;
}

}


TEST(DefinitionParserTest, EveryKindOfData)
{
	TemporaryFolder folder;
	// The explicit length keeps the leading NUL, at which a plain C string would end. The seven
	// bytes are 0x00, 0x10, the space and "blob"; the space also keeps the 'b' from being read as
	// part of the hex escape.
	folder.Write("blob.bin", std::string("\x00\x10 blob", 7));
	std::string definition = folder.Write("good.rdef",
		"# comment\n"
		"resource 'CSTR' 1 \"first\" string \"a\\tb\" \"\\x41\\\"\\\\\"; # trailing\n"
		"resource 'NUMS' -2147483648\n"
		"\tint8 -128 uint8 0xff int16 -2 uint16 65535\n"
		"\tint32 0x7fffffff uint32 4294967295 int64 -1 uint64 0x0102030405060708;\n"
		"resource 'RAWT' 0x10 hex \"DE ad\" \"\tbeef\" file \"blob.bin\";\n"
		"resource 'APPV' 1 version(major 1, middle 2, minor 3, variety golden_master,\n"
		"\tinternal 5, short \"s\", long \"l\") version();\n");

	DefinitionParser parser;
	ASSERT_TRUE(parser.ParseFile(definition.c_str())) << JoinedErrors(parser);
	ASSERT_EQ(parser.Resources().size(), 4u);

	const DefinitionParser::Resource* strings = FindResource(parser, 'CSTR', 1);
	ASSERT_NE(strings, nullptr);
	EXPECT_TRUE(strings->hasName);
	EXPECT_EQ(strings->name, "first");
	// Adjacent strings are joined and get a single NUL at the very end: a, tab, b from the first,
	// A, quote, backslash from the second, then the NUL make 7 bytes.
	EXPECT_EQ(Text(strings->data), std::string("a\tbA\"\\\0", 7));
	EXPECT_EQ(strings->line, 2);

	const DefinitionParser::Resource* numbers = FindResource(parser, 'NUMS', INT32_MIN);
	ASSERT_NE(numbers, nullptr);
	EXPECT_FALSE(numbers->hasName);
	// The numbers follow each other without padding, low byte first: 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8
	// = 30 bytes. For example int16 -2 becomes fe ff, and the last eight bytes are the uint64 from
	// 08 down to 01.
	const std::vector<uint8> expected = { 0x80, 0xff, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
		0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x08, 0x07,
		0x06, 0x05, 0x04, 0x03, 0x02, 0x01 };
	EXPECT_EQ(numbers->data, expected);

	const DefinitionParser::Resource* raw = FindResource(parser, 'RAWT', 16);
	ASSERT_NE(raw, nullptr);
	// Hex digits may be of either case with blanks between them, and different kinds of items add
	// up: four bytes from the two hex strings and seven from the file make 11.
	EXPECT_EQ(Text(raw->data), std::string("\xde\xad\xbe\xef\x00\x10 blob", 11));
	ASSERT_EQ(parser.Dependencies().size(), 1u);
	// The definition names the file by a relative path, which is taken from the definition's own
	// folder and not from the working directory.
	EXPECT_EQ(parser.Dependencies()[0], folder.Path() + "/blob.bin");

	const DefinitionParser::Resource* version = FindResource(parser, 'APPV', 1);
	ASSERT_NE(version, nullptr);
	// Two version items give two records of 340 bytes each. In a record the numbers take the first
	// 20 bytes, the short text the 64 from offset 20, and the long text the 256 from offset 84.
	ASSERT_EQ(version->data.size(), 2 * 340u);
	const uint8* record = version->data.data();
	EXPECT_EQ(ResourceTable::ReadUInt32(record), 1u);
	EXPECT_EQ(ResourceTable::ReadUInt32(record + 8), 3u);
	EXPECT_EQ(ResourceTable::ReadUInt32(record + 12), 4u);
	EXPECT_EQ(ResourceTable::ReadUInt32(record + 16), 5u);
	EXPECT_EQ(std::string((const char*)record + 20), "s");
	EXPECT_EQ(std::string((const char*)record + 84), "l");
	EXPECT_EQ(record[83], 0) << "the short text is NUL-padded";
	EXPECT_EQ(std::vector<uint8>(record + 340, record + 680), std::vector<uint8>(340, 0))
		<< "an empty version is all zeros";
}


// An icon's picture: each pixel the palette's nearest colour, the clear
// ones transparent, row after row.
TEST(DefinitionParserTest, PicturesBecomePixelsOfTheSystemPalette)
{
	TemporaryFolder folder;
	// Tab yellow and the desktop blue are in the palette; a dark red is not
	// and goes to its nearest; one pixel is clear, one just too faint.
	WritePicture(folder, "icon.png", 3, 2,
		{ 255, 204, 0, 255, /**/ 51, 102, 153, 255, /**/ 10, 0, 0, 0, /**/ 140, 10, 20, 255,
			/**/ 255, 255, 255, 127, /**/ 255, 255, 255, 128 });
	std::string definition = folder.Write(
		"icon.rdef", "resource 'MICN' 101 \"BEOS:M:STD_ICON\" cmap8 \"icon.png\";\n");

	DefinitionParser parser;
	ASSERT_TRUE(parser.ParseFile(definition.c_str())) << JoinedErrors(parser);
	const DefinitionParser::Resource* icon = FindResource(parser, 'MICN', 101);
	ASSERT_NE(icon, nullptr);
	// One byte for each of the 3 * 2 pixels, with no padding at the end of a row.
	ASSERT_EQ(icon->data.size(), 6u);
	const color_map* palette = system_colors();
	// Looks the index up in the palette, so the checks compare colours and don't depend on where
	// the palette keeps them.
	auto colorOf = [&](size_t index) { return palette->color_list[icon->data[index]]; };
	EXPECT_EQ(colorOf(0), make_color(255, 204, 0));
	EXPECT_EQ(colorOf(1), make_color(51, 102, 153));
	EXPECT_EQ(icon->data[2], B_TRANSPARENT_MAGIC_CMAP8);
	// 140, 10, 20 lies between steps of 51: 140 is nearer to 153 than to 102, and both 10 and 20
	// are nearer to 0 than to 51.
	EXPECT_EQ(colorOf(3), make_color(153, 0, 0)) << "the nearest colour of the cube";
	// Alpha 127 still counts as clear, while 128 in the next pixel is opaque, which pins the
	// threshold from both sides.
	EXPECT_EQ(icon->data[4], B_TRANSPARENT_MAGIC_CMAP8);
	EXPECT_EQ(colorOf(5), make_color(255, 255, 255));
	ASSERT_EQ(parser.Dependencies().size(), 1u);
	EXPECT_EQ(parser.Dependencies()[0], folder.Path() + "/icon.png");
}


// One faulty statement and a piece of the message it must cause. The pointers are borrowed, so a
// text built at run time has to outlive the table.
struct BadLine {
	const char* line;
	const char* message;
	// Whether the statement on the following line is still read.
	bool recovers;
};


TEST(DefinitionParserTest, BadLinesAreReportedWithFileAndLine)
{
	// One byte more than the 63 that fit into the 64-byte field together with a NUL.
	const std::string longText(64, 'x');
	const std::string tooLong = "resource 'APPV' 1 version(short \"" + longText + "\");";
	const BadLine badLines[] = {
		{ "resource 'CST' 1 string \"x\";", "type code is four printable characters", true },
		{ "resource 'C\x01ST' 1 string \"x\";", "type code is four printable characters", true },
		{ "resource CSTR 1 string \"x\";", "expected a type code", true },
		{ "resource 'CSTR' one string \"x\";", "expected a number, found 'one'", true },
		{ "resource 'CSTR' 2147483648 string \"x\";", "does not fit in int32", true },
		{ "resource 'CSTR' 1;", "resource 'CSTR' 1 has no data", true },
		{ "resource 'CSTR' 1 \"\" string \"x\";", "a name may not be empty", true },
		{ "resource 'CSTR' 1 text \"x\";", "unknown data item 'text'", true },
		{ "resource 'CSTR' 1 string;", "expected a string, found ';'", true },
		{ "resource 'CSTR' 1 string \"open;", "unterminated string", false },
		{ "resource 'CSTR' 1 string \"bad \\q escape\";", "unknown escape \\q", true },
		{ "resource 'CSTR' 1 string \"\\x4\";", "\\x needs two hex digits", true },
		{ "resource 'CSTR' 1 string \"nul \\x00\";", "may not hold a NUL", true },
		{ "resource 'CSTR' 1 string \"x\" @;", "unexpected '@'", true },
		{ "resource 'APPF' 1 uint32 -1;", "-1 is negative, but uint32 is unsigned", true },
		{ "resource 'APPF' 1 uint32 0x100000000;", "does not fit in uint32", true },
		{ "resource 'APPF' 1 int8 128;", "128 does not fit in int8", true },
		{ "resource 'APPF' 1 int16 -32769;", "does not fit in int16", true },
		{ "resource 'APPF' 1 uint64 99999999999999999999;", "is too large", true },
		{ "resource 'APPF' 1 uint32 12abc;", "'12abc' is no number", true },
		{ "resource 'APPF' 1 uint32 0x;", "'0x' is no number", true },
		{ "resource 'APPF' 1 uint32 \"7\";", "expected a number, found a string", true },
		{ "resource 'RAWT' 1 hex \"0g\";", "'g', which is no hex digit", true },
		{ "resource 'RAWT' 1 hex \"abc\";", "odd number of digits", true },
		{ "resource 'RAWT' 1 file \"missing.bin\";", "cannot open", true },
		{ "resource 'RAWT' 1 file \".\";", "is no regular file", true },
		{ "resource 'ICON' 1 cmap8 \"missing.png\";", "cannot read", true },
		{ "resource 'ICON' 1 cmap8 \"bad.rdef\";", "as a PNG picture", true },
		{ "resource 'ICON' 1 cmap8 \"\";", "a file item needs a path", true },
		{ "resource 'APPV' 1 version;", "expected '(' after 'version'", true },
		{ "resource 'APPV' 1 version(major 1, major 2);", "'major' is given twice", true },
		{ "resource 'APPV' 1 version(colour 1);", "expected a version field", true },
		{ "resource 'APPV' 1 version(variety 6);", "variety runs from 0 to 5", true },
		{ "resource 'APPV' 1 version(variety silver);", "unknown variety 'silver'", true },
		{ "resource 'APPV' 1 version(major 1 minor 2);", "expected ',' or ')'", true },
		{ tooLong.c_str(), "'short' is longer than 63 bytes", true },
		{ "resource 'MSGG' 1 message;", "expected '(' after 'message'", true },
		{ "resource 'MSGG' 1 message();", "expected the message's what code, found ')'", true },
		{ "resource 'MSGG' 1 message('abcd' int32);", "expected ')' at the end of the message",
			true },
		{ "resource 'MSGG' 1 message(1, int32 count 3);", "expected the field's name", true },
		{ "resource 'MSGG' 1 message(1, int32 \"\" 3);", "a field name holds 1 to 255 bytes",
			true },
		{ "resource 'MSGG' 1 message(1, colour \"c\" 1);", "unknown message field type 'colour'",
			true },
		{ "resource 'MSGG' 1 message(1, bool \"b\" yes);", "expected true or false, found 'yes'",
			true },
		{ "resource 'MSGG' 1 message(1, int32 \"n\" 1, string \"n\" \"x\");",
			"field 'n' already holds items of another type", true },
		{ "resource 'MSGG' 1 message(1, float \"f\" 1e39);", "does not fit in a float", true },
		{ "resource 'MSGG' 1 message(1, double \"d\" 1e999);", "'1e999' is no finite number",
			true },
		{ "resource 'MSGG' 1 message(1, int8 \"n\" 300);", "300 does not fit in int8", true },
		{ "resource 'CSTR' 5 string \"again\";", "'CSTR' 5 is already defined at line 1", true },
		{ "frobnicate 'CSTR' 1 string \"x\";", "expected 'resource', found 'frobnicate'", true },
		{ ";", "expected 'resource', found ';'", true },
	};

	TemporaryFolder folder;
	for (const BadLine& bad : badLines) {
		SCOPED_TRACE(bad.line);
		std::string text = std::string("resource 'CSTR' 5 string \"before\";\n") + bad.line
			+ "\nresource 'CSTR' 6 string \"after\";\n";
		std::string path = folder.Write("bad.rdef", text);

		// A new parser for each row keeps errors and resources of earlier rows out of the checks.
		DefinitionParser parser;
		EXPECT_FALSE(parser.ParseFile(path.c_str()));
		std::string errors = JoinedErrors(parser);
		EXPECT_NE(errors.find(path + ":2: "), std::string::npos) << errors;
		EXPECT_NE(errors.find(bad.message), std::string::npos) << errors;
		// Checked in both directions: a row that isn't meant to recover fails if the last resource
		// does turn up.
		EXPECT_EQ(FindResource(parser, 'CSTR', 6) != nullptr, bad.recovers) << errors;
	}
}


TEST(DefinitionParserTest, MissingSemicolonAtTheEnd)
{
	DefinitionParser parser;
	EXPECT_FALSE(parser.ParseText("resource 'CSTR' 1 string \"x\"\n\n", "end.rdef"));
	EXPECT_EQ(JoinedErrors(parser),
		"end.rdef:3: resource 'CSTR' 1: missing ';' at the end of the file\n");
}


TEST(DefinitionParserTest, ManyErrorsStopTheRun)
{
	std::string text;
	for (int i = 0; i < 500; i++)
		text += "bogus;\n";
	DefinitionParser parser;
	EXPECT_FALSE(parser.ParseText(text, "many.rdef"));
	// Room for 50 errors and the closing note, far below the 500 bad statements.
	EXPECT_LE(parser.Errors().size(), 51u);
	EXPECT_NE(parser.Errors().back().find("too many errors"), std::string::npos);
}


TEST(ResourceCompilerTest, FailedRunLeavesNoTable)
{
	TemporaryFolder folder;
	std::string definition = folder.Write("broken.rdef",
		"resource 'CSTR' 1 string \"fine\";\n"
		"resource 'CSTR' 2 string \"fine\";\n"
		"resource 'CSTR' 3 strong \"typo\";\n");
	// An earlier table is put in place first, so the check below proves that a failed run removes
	// it, not just that it writes none.
	std::string output = folder.Write("table.bin", "stale");
	std::string errors = folder.Path() + "/errors.txt";

	EXPECT_EQ(RunCompiler({ "-o", output, definition }, errors), 1);
	// Compares the whole of stderr: one error with its place, and nothing about the two good
	// statements.
	EXPECT_EQ(
		Text(TemporaryFolder::ReadFile(errors)), definition + ":3: unknown data item 'strong'\n");
	EXPECT_NE(access(output.c_str(), F_OK), 0) << "a stale table must not survive";

	// A call without a definition gives status 2; a definition that can't be read gives 1, like
	// one with errors.
	EXPECT_EQ(RunCompiler({ "-o", output }, errors), 2);
	EXPECT_EQ(RunCompiler({ "-o", output, folder.Path() + "/absent.rdef" }, errors), 1);
}


TEST(ResourceCompilerTest, WritesTableAndDependencies)
{
	TemporaryFolder folder;
	// The space is there on purpose: it must be quoted in the definition and escaped in the
	// dependency rule.
	folder.Write("data file.bin", "payload");
	std::string definition = folder.Write("good.rdef",
		"resource 'CSTR' 1001 string \"text\";\n"
		"resource 'RAWT' 1 \"data\" file \"data file.bin\";\n");
	std::string output = folder.Path() + "/table.bin";
	std::string depfile = folder.Path() + "/table.d";
	std::string errors = folder.Path() + "/errors.txt";

	ASSERT_EQ(RunCompiler({ "-d", depfile, "-o", output, definition }, errors), 0)
		<< Text(TemporaryFolder::ReadFile(errors));

	ResourceTable table;
	ASSERT_EQ(table.SetTo(TemporaryFolder::ReadFile(output)), B_OK);
	ASSERT_EQ(table.CountEntries(), 2);
	const ResourceTable::Entry* data = table.Find('RAWT', "data");
	ASSERT_NE(data, nullptr);
	// The length comes from the entry, since bytes taken from a file get no NUL at their end.
	EXPECT_EQ(std::string((const char*)data->data, data->size), "payload");

	std::string rule = Text(TemporaryFolder::ReadFile(depfile));
	// Position 0 means that the rule begins with the table as its target and the definition as the
	// first prerequisite.
	EXPECT_EQ(rule.find(output + ": " + definition), 0u) << rule;
	// Without the backslash, make would read the path as two separate files.
	EXPECT_NE(rule.find(folder.Path() + "/data\\ file.bin"), std::string::npos) << rule;
}
