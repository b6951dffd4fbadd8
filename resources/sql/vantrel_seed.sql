-- Contents of a new printer database: the console's community names, the mail
-- server row and the catalogue of printer objects. One catalogue row per line.

INSERT INTO tblCommunityNames (ReadName, WriteName, TrapName) VALUES ('public', 'private', 'public');

INSERT INTO tblSMTPSevers (ServerID, MailServer, "Desc") VALUES (1, 'localhost', 'Notification mail server');

-- MIB-II system group.
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (1, 'sysDescr', '1.3.6.1.2.1.1.1.0', 4, 'Printer Description', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (2, 'sysContact', '1.3.6.1.2.1.1.4.0', 4, 'Printer Contact', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (3, 'sysName', '1.3.6.1.2.1.1.5.0', 4, 'Printer Name', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (4, 'sysLocation', '1.3.6.1.2.1.1.6.0', 4, 'Printer Location', 0);
-- Counters and service commands.
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (6, 'InchCount', '1.3.6.1.4.1.5927.2.1.2.0', 2, 'Inch Count', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (9, 'PrinterReset', '1.3.6.1.4.1.5927.2.2.4.0', 2, 'Printer Reset', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (10, 'TestPrint', '1.3.6.1.4.1.5927.2.2.2.0', 2, 'Print Test Label', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (11, 'FormFeed', '1.3.6.1.4.1.5927.2.2.3.0', 2, 'Form Feed', 0);
-- Print settings a fleet shares.
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (14, 'AutoCut', '1.3.6.1.4.1.5927.2.3.1.14.0', 2, 'Auto Cut', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (17, 'Darkness', '1.3.6.1.4.1.5927.2.3.1.2.0', 2, 'Darkness', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (18, 'NoMedia', '1.3.6.1.4.1.5927.2.3.1.3.0', 2, 'No Media Distance', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (19, 'Pitch', '1.3.6.1.4.1.5927.2.3.1.19.0', 2, 'Pitch', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (20, 'PrintMode', '1.3.6.1.4.1.5927.2.3.1.4.0', 2, 'Print Mode', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (21, 'PrintSpeed', '1.3.6.1.4.1.5927.2.3.1.5.0', 2, 'Print Speed', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (24, 'PrintWidth', '1.3.6.1.4.1.5927.2.3.1.6.0', 2, 'Printed Width', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (39, 'ReportLevel', '1.3.6.1.4.1.5927.2.3.1.39.0', 2, 'Report Level', 1);
-- SNMP configuration of the printer.
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (45, 'ReadCommunity', '1.3.6.1.4.1.5927.2.5.1.0', 4, 'Read Community', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (46, 'WriteCommunity', '1.3.6.1.4.1.5927.2.5.2.0', 4, 'Write Community', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (47, 'TrapCommunity', '1.3.6.1.4.1.5927.2.5.3.0', 4, 'Trap Community', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (48, 'TrapAddress', '1.3.6.1.4.1.5927.2.5.4.0', 64, 'Trap Address', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (50, 'PrinterTraps', '1.3.6.1.4.1.5927.2.5.5.0', 2, 'Printer Traps Enabled', 1);
-- TCP/IP configuration of the printer.
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (51, 'IPAddress', '1.3.6.1.4.1.5927.2.4.1.0', 64, 'IP Address', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (52, 'SubnetMask', '1.3.6.1.4.1.5927.2.4.2.0', 64, 'Subnet Mask', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (53, 'Gateway', '1.3.6.1.4.1.5927.2.4.3.0', 64, 'Gateway', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (54, 'Lpd', '1.3.6.1.4.1.5927.2.4.4.0', 2, 'LPD Enabled', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (55, 'BootpDhcp', '1.3.6.1.4.1.5927.2.4.5.0', 2, 'BOOTP/DHCP Enabled', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (56, 'Rtel', '1.3.6.1.4.1.5927.2.4.6.0', 2, 'RTEL Enabled', 1);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (57, 'RtelPort', '1.3.6.1.4.1.5927.2.4.7.0', 2, 'RTEL Port', 0);
-- Model information.
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (60, 'HeadResolution', '1.3.6.1.4.1.5927.2.3.1.35.0', 2, 'Print Head Resolution', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (61, 'ModeSupport', '1.3.6.1.4.1.5927.2.3.1.37.0', 2, 'Mode Support', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (62, 'CutterPresent', '1.3.6.1.4.1.5927.2.3.1.36.0', 2, 'Cutter Present', 0);
-- Fixed objects of the console, catalogued so that errors name them.
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (100, 'sysObjectID', '1.3.6.1.2.1.1.2.0', 6, 'System Object ID', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (101, 'PrinterStatus', '1.3.6.1.4.1.5927.2.1.1.0', 4, 'Printer Status', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (102, 'SaveSettings', '1.3.6.1.4.1.5927.2.3.1.31.0', 2, 'Save Settings', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (103, 'Restart', '1.3.6.1.4.1.5927.2.2.1.0', 2, 'Restart Printer', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (104, 'Calibrate', '1.3.6.1.4.1.5927.2.2.5.0', 2, 'Calibrate Now', 0);
-- Calibration and memory objects.
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (110, 'AlignTOF', '1.3.6.1.4.1.5927.2.3.1.8.0', 2, 'Align TOF When Head Up, Power On', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (111, 'ObjectSpace', '1.3.6.1.4.1.5927.2.3.1.7.0', 2, 'Object Space', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (112, 'ReceiverGain', '1.3.6.1.4.1.5927.2.3.1.16.0', 2, 'Receiver Gain', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (113, 'TransmitterBright', '1.3.6.1.4.1.5927.2.3.1.17.0', 2, 'Transmitter Brightness', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (114, 'ReflectiveBright', '1.3.6.1.4.1.5927.2.3.1.18.0', 2, 'Reflective Brightness', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (115, 'FilterThreshold', '1.3.6.1.4.1.5927.2.3.1.20.0', 2, 'Filter Threshold', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (116, 'TOFOffset', '1.3.6.1.4.1.5927.2.3.1.21.0', 2, 'Top of Form Offset', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (117, 'ADValue', '1.3.6.1.4.1.5927.2.3.1.22.0', 2, 'A/D Value', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (118, 'GapIndexMode', '1.3.6.1.4.1.5927.2.3.1.23.0', 2, 'Gap Index Mode', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (119, 'IndexType', '1.3.6.1.4.1.5927.2.3.1.24.0', 2, 'Index Type', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (120, 'TextBufferOverflow', '1.3.6.1.4.1.5927.2.3.1.25.0', 2, 'Text Buffer Overflow', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (121, 'ImageBuffer', '1.3.6.1.4.1.5927.2.3.1.26.0', 2, 'Image Buffer', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (122, 'TextBuffer', '1.3.6.1.4.1.5927.2.3.1.28.0', 2, 'Text Buffer', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (123, 'IndexingOn', '1.3.6.1.4.1.5927.2.3.1.33.0', 2, 'Indexing Enabled', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (124, 'AutoCalibrate', '1.3.6.1.4.1.5927.2.3.1.34.0', 2, 'Automatic Calibration', 0);
INSERT INTO tblOID (OIDID, OIDName, OID, ObjectType, OIDDesc, ProfileSetable) VALUES (125, 'EthTextBuffer', '1.3.6.1.4.1.5927.2.3.1.38.0', 2, 'Ethernet Text Buffer', 0);
