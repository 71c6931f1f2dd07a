#!/bin/sh
# Compound files written by headless LibreOffice 7.4 (Debian 12) from flat ODF sources whose
# metadata (title, subject, author, keywords) is non-ASCII text; the *.olefile answers are
# python3-olefile's view of them (make_answers.py). slides.ppt is large because LibreOffice puts a
# 442 kB preview picture into its summary stream.
set -e
P=-env:UserInstallation=file://${TMPDIR:-/tmp}/lo_ole_fixture_profile
META='<office:meta><dc:title>Título — 題名</dc:title><dc:subject>Sujet: ÄÖÜ ß</dc:subject><meta:initial-creator>Zoë Åström 山田</meta:initial-creator><dc:creator>Zoë Åström 山田</dc:creator><meta:keyword>Schlüssel</meta:keyword><meta:keyword>キーワード</meta:keyword></office:meta>'
NS='xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"'
cat > text.fodt <<X
<?xml version="1.0" encoding="UTF-8"?>
<office:document $NS office:mimetype="application/vnd.oasis.opendocument.text">$META
<office:body><office:text><text:p>Hello from a real office suite. <text:a xlink:type="simple" xlink:href="https://example.org/a?b=1">a link</text:a></text:p></office:text></office:body></office:document>
X
cat > sheet.fods <<X
<?xml version="1.0" encoding="UTF-8"?>
<office:document $NS office:mimetype="application/vnd.oasis.opendocument.spreadsheet">$META
<office:body><office:spreadsheet><table:table table:name="Blatt"><table:table-row><table:table-cell><text:p>a</text:p></table:table-cell><table:table-cell><text:p>b</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document>
X
cat > slides.fodp <<X
<?xml version="1.0" encoding="UTF-8"?>
<office:document $NS office:mimetype="application/vnd.oasis.opendocument.presentation">$META
<office:body><office:presentation><draw:page draw:name="p1"><draw:frame svg:x="1cm" svg:y="1cm" svg:width="10cm" svg:height="2cm"><draw:text-box><text:p>Hello</text:p></draw:text-box></draw:frame></draw:page></office:presentation></office:body></office:document>
X
soffice $P --headless --convert-to doc text.fodt
soffice $P --headless --convert-to xls sheet.fods
soffice $P --headless --convert-to ppt slides.fodp
rm -f text.fodt sheet.fods slides.fodp
/usr/bin/python3 make_answers.py text.doc sheet.xls slides.ppt
