-- a new history
CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BYTEA,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))
INSERT INTO WH VALUES ('00G40O402GC1O8000000A00000E2',0,0,?,?,?,?)
CREATE TABLE WI00G40O402GC1O8000000A00000E2 (instance_key_hash BYTEA NOT NULL,registered INT NOT NULL,disposed SMALLINT NOT NULL,key_data_0 BYTEA,key_data_7 BYTEA,next_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT NOT NULL,primary key (instance_key_hash)) 
CREATE INDEX IF NOT EXISTS I300G40O402GC1O8000000A00000E2 ON WI00G40O402GC1O8000000A00000E2 (registered) 
CREATE TABLE WS00G40O402GC1O8000000A00000E2 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BYTEA,instance_key_hash BYTEA NOT NULL,source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags SMALLINT NOT NULL,user_data_0 BYTEA,user_data_7 BYTEA,protocol_parameters BYTEA,signature_offset INT NOT NULL,bitmap INT NOT NULL,kind SMALLINT NOT NULL,sample_state SMALLINT NOT NULL, priority INT,status_info_flags INT,source_guid BYTEA,related_source_guid BYTEA,related_reader_guid BYTEA,is_appack SMALLINT NOT NULL,is_durack SMALLINT NOT NULL,primary key (sn)) 
CREATE INDEX IF NOT EXISTS I100G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (sample_state) 
CREATE INDEX IF NOT EXISTS I200G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (instance_key_hash) 
CREATE INDEX IF NOT EXISTS I400G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (virtual_guid, virtual_sn) 
CREATE INDEX IF NOT EXISTS I600G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (is_appack,is_durack,sample_state) 
CREATE TABLE DS00G40O402GC1O8000000A00000E2 (ds_name VARCHAR(256),dw_virtual_guid BYTEA,last_proto_ack_sn BIGINT,ack_sn_interval_list BYTEA,primary key (ds_name, dw_virtual_guid))
-- its tables and WH row dropped
DROP TABLE WI00G40O402GC1O8000000A00000E2
DROP TABLE WS00G40O402GC1O8000000A00000E2
DROP TABLE DS00G40O402GC1O8000000A00000E2
DELETE FROM WH WHERE id='00G40O402GC1O8000000A00000E2'
-- a history over stored tables and WH row, restore 0
CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BYTEA,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))
INSERT INTO WH VALUES ('00G40O402GC1O8000000A00000E2',0,0,?,?,?,?)
UPDATE WH SET last_available_sn=0,last_source_timestamp=0,crypto_tokens_length=?,crypto_tokens=?,source_dst_order_kind=?,source_dst_order_scope=? WHERE id='00G40O402GC1O8000000A00000E2'
CREATE TABLE WI00G40O402GC1O8000000A00000E2 (instance_key_hash BYTEA NOT NULL,registered INT NOT NULL,disposed SMALLINT NOT NULL,key_data_0 BYTEA,key_data_7 BYTEA,next_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT NOT NULL,primary key (instance_key_hash)) 
DROP TABLE WI00G40O402GC1O8000000A00000E2
CREATE TABLE WI00G40O402GC1O8000000A00000E2 (instance_key_hash BYTEA NOT NULL,registered INT NOT NULL,disposed SMALLINT NOT NULL,key_data_0 BYTEA,key_data_7 BYTEA,next_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT NOT NULL,primary key (instance_key_hash)) 
CREATE INDEX IF NOT EXISTS I300G40O402GC1O8000000A00000E2 ON WI00G40O402GC1O8000000A00000E2 (registered) 
CREATE TABLE WS00G40O402GC1O8000000A00000E2 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BYTEA,instance_key_hash BYTEA NOT NULL,source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags SMALLINT NOT NULL,user_data_0 BYTEA,user_data_7 BYTEA,protocol_parameters BYTEA,signature_offset INT NOT NULL,bitmap INT NOT NULL,kind SMALLINT NOT NULL,sample_state SMALLINT NOT NULL, priority INT,status_info_flags INT,source_guid BYTEA,related_source_guid BYTEA,related_reader_guid BYTEA,is_appack SMALLINT NOT NULL,is_durack SMALLINT NOT NULL,primary key (sn)) 
DROP TABLE WS00G40O402GC1O8000000A00000E2
CREATE TABLE WS00G40O402GC1O8000000A00000E2 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BYTEA,instance_key_hash BYTEA NOT NULL,source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags SMALLINT NOT NULL,user_data_0 BYTEA,user_data_7 BYTEA,protocol_parameters BYTEA,signature_offset INT NOT NULL,bitmap INT NOT NULL,kind SMALLINT NOT NULL,sample_state SMALLINT NOT NULL, priority INT,status_info_flags INT,source_guid BYTEA,related_source_guid BYTEA,related_reader_guid BYTEA,is_appack SMALLINT NOT NULL,is_durack SMALLINT NOT NULL,primary key (sn)) 
CREATE INDEX IF NOT EXISTS I100G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (sample_state) 
CREATE INDEX IF NOT EXISTS I200G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (instance_key_hash) 
CREATE INDEX IF NOT EXISTS I400G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (virtual_guid, virtual_sn) 
CREATE INDEX IF NOT EXISTS I600G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (is_appack,is_durack,sample_state) 
CREATE TABLE DS00G40O402GC1O8000000A00000E2 (ds_name VARCHAR(256),dw_virtual_guid BYTEA,last_proto_ack_sn BIGINT,ack_sn_interval_list BYTEA,primary key (ds_name, dw_virtual_guid))
DROP TABLE DS00G40O402GC1O8000000A00000E2
CREATE TABLE DS00G40O402GC1O8000000A00000E2 (ds_name VARCHAR(256),dw_virtual_guid BYTEA,last_proto_ack_sn BIGINT,ack_sn_interval_list BYTEA,primary key (ds_name, dw_virtual_guid))
-- a history over stored tables and WH row, restore 1
CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BYTEA,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))
INSERT INTO WH VALUES ('00G40O402GC1O8000000A00000E2',0,0,?,?,?,?)
CREATE TABLE WI00G40O402GC1O8000000A00000E2 (instance_key_hash BYTEA NOT NULL,registered INT NOT NULL,disposed SMALLINT NOT NULL,key_data_0 BYTEA,key_data_7 BYTEA,next_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT NOT NULL,primary key (instance_key_hash)) 
CREATE INDEX IF NOT EXISTS I300G40O402GC1O8000000A00000E2 ON WI00G40O402GC1O8000000A00000E2 (registered) 
CREATE TABLE WS00G40O402GC1O8000000A00000E2 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BYTEA,instance_key_hash BYTEA NOT NULL,source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags SMALLINT NOT NULL,user_data_0 BYTEA,user_data_7 BYTEA,protocol_parameters BYTEA,signature_offset INT NOT NULL,bitmap INT NOT NULL,kind SMALLINT NOT NULL,sample_state SMALLINT NOT NULL, priority INT,status_info_flags INT,source_guid BYTEA,related_source_guid BYTEA,related_reader_guid BYTEA,is_appack SMALLINT NOT NULL,is_durack SMALLINT NOT NULL,primary key (sn)) 
SELECT instance_key_hash FROM WS00G40O402GC1O8000000A00000E2
CREATE INDEX IF NOT EXISTS I100G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (sample_state) 
CREATE INDEX IF NOT EXISTS I200G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (instance_key_hash) 
CREATE INDEX IF NOT EXISTS I400G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (virtual_guid, virtual_sn) 
CREATE INDEX IF NOT EXISTS I600G40O402GC1O8000000A00000E2 ON WS00G40O402GC1O8000000A00000E2 (is_appack,is_durack,sample_state) 
CREATE TABLE DS00G40O402GC1O8000000A00000E2 (ds_name VARCHAR(256),dw_virtual_guid BYTEA,last_proto_ack_sn BIGINT,ack_sn_interval_list BYTEA,primary key (ds_name, dw_virtual_guid))
