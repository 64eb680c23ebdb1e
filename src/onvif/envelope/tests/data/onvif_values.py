# Prints every element of an XML file as Python's own XML reader sees it, one line per element in
# document order: its path of {namespace}names, its attributes and its own text, so that a test can
# compare what an independent reader finds with what it wrote.
import sys
import xml.etree.ElementTree as ElementTree


def escape(text):
    return text.replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t').replace('\r', '\\r')


def walk(element, path, out):
    path = path + '/' + element.tag
    own = (element.text or '') + ''.join(child.tail or '' for child in element)
    attributes = ' '.join(sorted('@%s=%s' % (name, escape(value)) for name, value in element.attrib.items()))
    out.append('%s [%s] %s' % (path, attributes, escape(own)))
    for child in element:
        walk(child, path, out)


def main():
    lines = []
    walk(ElementTree.parse(sys.argv[1]).getroot(), '', lines)
    sys.stdout.write('\n'.join(lines) + '\n')


main()
