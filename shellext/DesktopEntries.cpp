#include "shellext/DesktopEntries.h"

#include "shellext/ContextMenu.h"

#include <cstdio>

namespace folidex::shellext {

namespace {

std::string verb(std::size_t offset) {
    return std::string(1, kCommands[offset].verbDigit);
}

bool safeInShell(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u >= 0x80 ||
           std::string_view("/._-+,:@=").find(c) != std::string_view::npos;
}

// A command line for the file managers that split it like a shell and expand "%" codes ("%%" is one
// "%"): the program, the verb, and the code for the selected paths.
std::string percentCommand(std::string_view program, std::size_t offset, std::string_view selection) {
    std::string command;
    for (const char c : shellArgument(program)) {
        command.push_back(c);
        if (c == '%')
            command.push_back('%');
    }
    return command + " " + verb(offset) + " " + std::string(selection);
}

std::string execLine(std::string_view program, std::string_view verbDigit) {
    return desktopExecArgument(program) + " " + std::string(verbDigit) + " %F";
}

// A Python bytes literal: every byte outside plain printable ASCII as \xNN.
std::string pythonBytes(std::string_view bytes) {
    std::string out = "b'";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\'' && c != '\\') {
            out.push_back(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            out += escape;
        }
    }
    return out + "'";
}

std::string pythonString(std::string_view ascii) {
    std::string out = "'";
    for (const char c : ascii) {
        if (c == '\'' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "'";
}

} // namespace

std::string commandId(std::size_t offset) {
    return offset == 0 ? "ebook" : "pdb";
}

std::string withoutAccessKey(std::string_view menuText) {
    std::string text;
    for (std::size_t i = 0; i < menuText.size(); ++i) {
        if (menuText[i] == '&' && i + 1 < menuText.size())
            ++i; // "&&" stands for one "&"; "&x" shows as "x"
        text.push_back(menuText[i]);
    }
    return text;
}

std::string menuName(std::size_t offset) {
    return withoutAccessKey(kCommands[offset].menuText);
}

std::string nemoActionFile(std::size_t offset) {
    return "nemo/actions/folidex-" + commandId(offset) + ".nemo_action";
}

std::string fileManagerActionFile(std::size_t offset) {
    return "file-manager/actions/folidex-" + commandId(offset) + ".desktop";
}

std::string thunarSendToFile(std::size_t offset) {
    return "Thunar/sendto/folidex-" + commandId(offset) + ".desktop";
}

std::string applicationEntry(std::string_view program, std::string_view folidex) {
    // Opened databases, books and documents go through folidex-shellext as a list file of verb 2,
    // which the running copy sends each to the task of its kind; without files it only starts the program or brings it
    // to the front.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Folidex\n"
           "GenericName=Palm e-book maker\n"
           "Comment=Make Palm DOC e-books, store files in Palm databases, merge them and edit their headers\n"
           "Icon=folidex\n"
           "Exec=" +
           execLine(program, std::string(1, kOpenVerbDigit)) + "\nTryExec=" + desktopString(folidex) +
           "\n"
           "Terminal=false\n"
           "Categories=Office;\n"
           "MimeType=application/vnd.palm;application/x-aportisdoc;application/x-mobipocket-ebook;application/"
           "prs.plucker;"
           "application/epub+zip;application/msword;application/rtf;text/rtf;"
           "application/vnd.openxmlformats-officedocument.wordprocessingml.document;"
           "application/vnd.oasis.opendocument.text;application/vnd.wordperfect;\n"
           "Keywords=Palm;PDB;PRC;DOC;e-book;ebook;\n"
           "StartupWMClass=folidex\n";
}

std::string dolphinServiceMenu(std::string_view program) {
    std::string text = "[Desktop Entry]\n"
                       "Type=Service\n"
                       "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                       "MimeType=all/all;\n"
                       "Actions=folidexEbook;folidexPdb;\n";
    const char* ids[] = {"folidexEbook", "folidexPdb"};
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        text += std::string("\n[Desktop Action ") + ids[i] + "]\nName=" + menuName(i) +
                "\nIcon=folidex\nExec=" + execLine(program, verb(i)) + "\n";
    return text;
}

std::string nautilusExtension(std::string_view program) {
    std::string commands;
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        commands += "    (" + pythonString("Folidex::" + commandId(i)) + ", " + pythonString(menuName(i)) + ", " +
                    pythonString(kCommands[i].helpText) + ", " + pythonString(verb(i)) + "),\n";
    return "# Folidex in the Nautilus context menu: the two commands hand the selected local files and\n"
           "# folders to folidex-shellext, which passes them on to Folidex.\n"
           "import os\n"
           "import subprocess\n"
           "\n"
           "from gi.repository import GObject, Nautilus\n"
           "\n"
           "PROGRAM = os.fsdecode(" +
           pythonBytes(program) +
           ")\n"
           "COMMANDS = (\n" +
           commands +
           ")\n"
           "\n"
           "\n"
           "class FolidexMenu(GObject.GObject, Nautilus.MenuProvider):\n"
           "    def get_file_items(self, *args):\n"
           "        # Nautilus 43 passes the files alone, older ones the window first.\n"
           "        files = args[-1]\n"
           "        if not files or any(f.get_uri_scheme() != 'file' for f in files):\n"
           "            return []\n"
           "        uris = [f.get_uri() for f in files]\n"
           "        items = []\n"
           "        for name, label, tip, verb in COMMANDS:\n"
           "            item = Nautilus.MenuItem(name=name, label=label, tip=tip, icon='folidex')\n"
           "            item.connect('activate', self.hand_over, verb, uris)\n"
           "            items.append(item)\n"
           "        return items\n"
           "\n"
           "    def hand_over(self, item, verb, uris):\n"
           "        subprocess.Popen([PROGRAM, verb] + uris, stdin=subprocess.DEVNULL, start_new_session=True)\n";
}

std::string selectionScript(std::string_view program, std::size_t offset) {
    // Nautilus and Caja pass the selection as arguments, relative to the folder they start the script
    // in; folidex-shellext makes them absolute.
    return "#!/bin/sh\n"
           "# " +
           std::string(kCommands[offset].helpText) + " (Folidex)\n" + "exec " + shellArgument(program) + " " +
           verb(offset) + " \"$@\"\n";
}

std::string nemoAction(std::string_view program, std::size_t offset) {
    return "[Nemo Action]\n"
           "Name=" +
           menuName(offset) + "\nComment=" + std::string(kCommands[offset].helpText) +
           "\nExec=" + desktopString(percentCommand(program, offset, "%F")) +
           "\n"
           "Icon-Name=folidex\n"
           "Selection=notnone\n"
           "Extensions=any;\n";
}

std::string fileManagerAction(std::string_view program, std::size_t offset) {
    return "[Desktop Entry]\n"
           "Type=Action\n"
           "Name=" +
           menuName(offset) + "\nTooltip=" + std::string(kCommands[offset].helpText) +
           "\n"
           "Icon=folidex\n"
           "Profiles=folidex;\n"
           "\n"
           "[X-Action-Profile folidex]\n"
           "Name=" +
           menuName(offset) + "\nExec=" + desktopString(percentCommand(program, offset, "%F")) +
           "\n"
           "MimeTypes=all/all;\n"
           "SelectionCount=>0\n";
}

std::string thunarSendTo(std::string_view program, std::size_t offset) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" +
           menuName(offset) + "\nComment=" + std::string(kCommands[offset].helpText) +
           "\n"
           "Icon=folidex\n"
           "Exec=" +
           execLine(program, verb(offset)) + "\n";
}

std::string thunarCustomAction(std::string_view program, std::size_t offset) {
    const std::string command = shellArgument(program) + " " + verb(offset) + " %F";
    return "<action>\n"
           "\t<icon>folidex</icon>\n"
           "\t<name>" +
           xmlText(menuName(offset)) + "</name>\n\t<unique-id>" + std::string(kThunarIdPrefix) + verb(offset) +
           "</unique-id>\n\t<command>" + xmlText(command) + "</command>\n\t<description>" +
           xmlText(kCommands[offset].helpText) +
           "</description>\n"
           "\t<patterns>*</patterns>\n"
           "\t<startup-notify/>\n"
           "\t<directories/>\n"
           "\t<audio-files/>\n"
           "\t<image-files/>\n"
           "\t<other-files/>\n"
           "\t<text-files/>\n"
           "\t<video-files/>\n"
           "</action>\n";
}

std::vector<DesktopFile> systemDesktopFiles(std::string_view binFolder) {
    std::string bin(binFolder);
    if (bin.empty() || bin.back() != '/')
        bin.push_back('/');
    const std::string program = bin + std::string(kShellextFileName);
    std::vector<DesktopFile> files{
        {std::string(kApplicationEntry), applicationEntry(program, bin + "folidex")},
        {std::string(kServiceMenu), dolphinServiceMenu(program)},
        {std::string(kNautilusExtension), nautilusExtension(program)},
    };
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        files.push_back({nemoActionFile(i), nemoAction(program, i)});
        files.push_back({fileManagerActionFile(i), fileManagerAction(program, i)});
        files.push_back({thunarSendToFile(i), thunarSendTo(program, i)});
    }
    return files;
}

std::string desktopExecArgument(std::string_view argument) {
    // The Exec value's own quoting, needed only for a reserved character...
    const bool reserved = argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string_view::npos;
    std::string quoted = reserved ? "\"" : "";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
        if (c == '%')
            quoted.push_back('%');
    }
    if (reserved)
        quoted.push_back('"');
    // ...then the escapes of a desktop-entry string value.
    return desktopString(quoted);
}

std::string desktopString(std::string_view text) {
    std::string value;
    for (const char c : text) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value.push_back(c);
    }
    return value;
}

std::string shellArgument(std::string_view argument) {
    bool safe = !argument.empty();
    for (const char c : argument)
        safe = safe && safeInShell(c);
    if (safe)
        return std::string(argument);
    std::string quoted = "'";
    for (const char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

std::string xmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace folidex::shellext
