/*
 * Keeps a path as an absolute, tidied name in fName, paired with a status in fInitStatus. Text
 * given to SetTo() or Append() goes through _Compose(), which puts the current folder before a
 * relative name, adds the leaf and has Tidy() resolve ".", ".." and doubled slashes without asking
 * the file system. A folder or an entry is first turned into its path. Path() and Leaf() give null
 * unless the status is B_OK, so callers check one or the other before using the name.
 */
#include <Path.h>

#include <string.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include <Directory.h>
#include <Entry.h>
#include <StorageDefs.h>

namespace {

// The current folder, or "" when it cannot be read (it may have been
// removed while the process is in it).
std::string
CurrentFolder()
{
	char buffer[B_PATH_NAME_LENGTH];
	// getcwd() also fails when the folder's name and its null do not fit the buffer; _Compose()
	// turns the empty result into B_ENTRY_NOT_FOUND.
	if (getcwd(buffer, sizeof(buffer)) == nullptr)
		return std::string();
	return buffer;
}


// Tidies an absolute name by its components alone; ".." at the root stays
// at the root, as the file system has it.
std::string
Tidy(std::string_view name)
{
	// The views point into name, so the text behind it has to outlive this call's work.
	std::vector<std::string_view> components;
	size_t start = 0;
	// A start equal to the size is one last empty component, as after a closing slash. "/a/../b/"
	// gives "", "a", "..", "b" and "", which leaves "/b".
	while (start <= name.size()) {
		size_t end = name.find('/', start);
		if (end == std::string_view::npos)
			end = name.size();
		std::string_view component = name.substr(start, end - start);
		// Goes by text alone: "/link/.." becomes "/" even when link is a symbolic link to
		// somewhere deeper.
		if (component == "..") {
			if (!components.empty())
				components.pop_back();
		} else if (!component.empty() && component != ".")
			components.push_back(component);
		start = end + 1;
	}

	if (components.empty())
		return "/";
	std::string tidy;
	for (std::string_view component : components) {
		tidy += '/';
		tidy += component;
	}
	return tidy;
}

}


BPath::BPath()
	: fInitStatus(B_NO_INIT)
{
}


BPath::BPath(const char* dir, const char* leaf, bool normalize)
	: fInitStatus(B_NO_INIT)
{
	SetTo(dir, leaf, normalize);
}


BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize)
	: fInitStatus(B_NO_INIT)
{
	SetTo(dir, leaf, normalize);
}


BPath::BPath(const BEntry* entry)
	: fInitStatus(B_NO_INIT)
{
	SetTo(entry);
}


BPath::BPath(const BPath& other)
	: fName(other.fName),
	  fInitStatus(other.fInitStatus)
{
}


BPath::~BPath()
{
}


BPath&
BPath::operator=(const BPath& other)
{
	fName = other.fName;
	fInitStatus = other.fInitStatus;
	return *this;
}


// Null leaves B_NO_INIT here, whereas SetTo() with a null path leaves B_BAD_VALUE.
BPath&
BPath::operator=(const char* path)
{
	if (path == nullptr)
		Unset();
	else
		SetTo(path);
	return *this;
}


status_t
BPath::SetTo(const char* path, const char* leaf, bool)
{
	// Composed in a local string, so path or leaf may point into this object's own name.
	std::string name;
	status_t status = _Compose(path, leaf, name);
	fName = status == B_OK ? std::move(name) : std::string();
	return fInitStatus = status;
}


status_t
BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize)
{
	BEntry entry;
	status_t status = dir != nullptr ? dir->GetEntry(&entry) : B_BAD_VALUE;
	BPath folder;
	if (status == B_OK)
		status = entry.GetPath(&folder);
	if (status != B_OK) {
		Unset();
		return fInitStatus = status;
	}
	return SetTo(folder.Path(), leaf, normalize);
}


status_t
BPath::SetTo(const BEntry* entry)
{
	if (entry == nullptr) {
		Unset();
		return fInitStatus = B_BAD_VALUE;
	}
	status_t status = entry->GetPath(this);
	if (status != B_OK) {
		Unset();
		fInitStatus = status;
	}
	return status;
}


void
BPath::Unset()
{
	fName.clear();
	fInitStatus = B_NO_INIT;
}


status_t
BPath::InitCheck() const
{
	return fInitStatus;
}


// A failure leaves the old name and status in place, unlike SetTo(), which clears the name.
status_t
BPath::Append(const char* path, bool)
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (path == nullptr || path[0] == '/')
		return B_BAD_VALUE;

	std::string name;
	status_t status = _Compose(fName.c_str(), path, name);
	if (status == B_OK)
		fName = std::move(name);
	return status;
}


const char*
BPath::Path() const
{
	return fInitStatus == B_OK ? fName.c_str() : nullptr;
}


const char*
BPath::Leaf() const
{
	if (fInitStatus != B_OK)
		return nullptr;
	// In "/home/user" the last slash is at 5, so the leaf starts at 6; for "/" it is the empty
	// string at the end.
	return fName.c_str() + fName.rfind('/') + 1;
}


status_t
BPath::GetParent(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fName == "/")
		return B_ENTRY_NOT_FOUND;

	// "/home/user" is cut at 5 to "/home", while "/home" has its slash at 0 and needs "/" spelled
	// out.
	size_t slash = fName.rfind('/');
	return path->SetTo(slash == 0 ? "/" : fName.substr(0, slash).c_str());
}


bool
BPath::operator==(const BPath& other) const
{
	// Two paths without a valid name are equal, whatever their statuses.
	return Path() == nullptr ? other.Path() == nullptr : other == Path();
}


bool
BPath::operator==(const char* path) const
{
	const char* name = Path();
	if (name == nullptr || path == nullptr)
		return name == path;
	return strcmp(name, path) == 0;
}


bool
BPath::operator!=(const BPath& other) const
{
	return !(*this == other);
}


bool
BPath::operator!=(const char* path) const
{
	return !(*this == path);
}


status_t
BPath::_Compose(const char* path, const char* leaf, std::string& name)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	if (leaf != nullptr && leaf[0] == '/')
		return B_BAD_VALUE;

	std::string full;
	if (path[0] != '/') {
		full = CurrentFolder();
		if (full.empty())
			return B_ENTRY_NOT_FOUND;
		full += '/';
	}
	full += path;
	if (leaf != nullptr) {
		full += '/';
		full += leaf;
	}

	name = Tidy(full);
	// The limit counts the closing null, and applies to the tidied name rather than to the text as
	// given.
	if (name.size() >= B_PATH_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	return B_OK;
}
